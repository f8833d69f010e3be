package org.dararuduv;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.Point;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import java.util.function.Consumer;
import java.util.function.Function;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * close() on one thread while other threads call the object, and transfer functions made on
 * other threads while their device or display is being closed. Lifetime's pause points sleep
 * during these tests, so that the windows in which a close and a use overlap are wide and every
 * round of a race opens them.
 */
class ConcurrentCloseTest {
    private final ExecutorService pool = Executors.newFixedThreadPool(CloseRaces.CALLERS);
    private ZevozozuDevice mouse;
    private DisplayDevice display;

    @BeforeEach
    void open() {
        mouse = new ZevozozuDevice("dummy:?cpi=400");
        display = new DisplayDevice("dummy:?ppi=100");
        CloseRaces.startPausing();
    }

    @AfterEach
    void close() {
        CloseRaces.stopPausing();
        pool.shutdownNow();
        if (!mouse.isClosed()) mouse.close();
        if (!display.isClosed()) display.close();
    }

    /** A class whose close() may run while other threads call the methods listed. */
    private static final class Subject<T extends AutoCloseable> {
        final String owner;
        final Function<ConcurrentCloseTest, T> open;
        final List<Consumer<T>> calls;

        Subject(String owner, Function<ConcurrentCloseTest, T> open, List<Consumer<T>> calls) {
            this.owner = owner;
            this.open = open;
            this.calls = calls;
        }

        @Override
        public String toString() {
            return owner;
        }
    }

    static Stream<Subject<?>> subjects() {
        return Stream.of(
                new Subject<ZevozozuDevice>(
                        "ZevozozuDevice",
                        test -> new ZevozozuDevice("dummy:?cpi=800&hz=1000"),
                        Stream.concat(
                                        CloseRaces.DEVICE_QUERIES.stream(),
                                        Stream.<Consumer<ZevozozuDevice>>of(
                                                d -> d.setDebugLevel(0), ZevozozuDevice::toString))
                                .collect(Collectors.toList())),
                new Subject<DisplayDevice>(
                        "DisplayDevice",
                        test -> new DisplayDevice("dummy:?ppi=110&bw=1920&bh=1080"),
                        List.of(
                                DisplayDevice::getURI,
                                DisplayDevice::getResolution,
                                DisplayDevice::getRefreshRate,
                                DisplayDevice::getBounds,
                                DisplayDevice::getSize,
                                d -> d.setDebugLevel(0),
                                DisplayDevice::toString)),
                new Subject<TransferFunction>(
                        "TransferFunction",
                        test -> new TransferFunction("constant:?cdgain=2", test.mouse, test.display),
                        List.of(
                                f -> f.applyi(4, 0),
                                f -> f.applyd(4, 0),
                                TransferFunction::clearState,
                                TransferFunction::getURI,
                                TransferFunction::toString)));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("subjects")
    void aCallRacingCloseCompletesOrThrowsIllegalState(Subject<?> subject) throws Exception {
        race(subject);
    }

    private <T extends AutoCloseable> void race(Subject<T> subject) throws Exception {
        final long[] completed = {0};
        CloseRaces.repeat(subject.owner, () -> {
            // Each caller has an object of its own (devices and displays are used by one thread
            // at a time); this thread closes them all while they are called.
            List<T> objects = new ArrayList<>();
            for (int i = 0; i < CloseRaces.CALLERS; ++i) objects.add(subject.open.apply(this));
            CountDownLatch started = new CountDownLatch(CloseRaces.CALLERS);
            List<Future<Long>> callers = new ArrayList<>();
            for (int i = 0; i < CloseRaces.CALLERS; ++i) {
                final T object = objects.get(i);
                final int first = i;
                callers.add(pool.submit(() -> CloseRaces.callUntilClosed(
                        object, subject.calls, first, subject.owner, started)));
            }
            started.await();
            for (T object : objects) object.close();
            for (Future<Long> caller : callers) completed[0] += CloseRaces.result(caller);
        });
        assertTrue(completed[0] > 0, "no call of " + subject + " completed before close()");
    }

    @ParameterizedTest(name = "closing the {0}")
    @ValueSource(strings = {"ZevozozuDevice", "DisplayDevice"})
    void aFunctionMadeWhileItsDeviceClosesKeepsTheDeviceOpenOrIsRefused(String closing)
            throws Exception {
        CloseRaces.repeat("functions made while closing the " + closing, () -> {
            ZevozozuDevice input = new ZevozozuDevice("dummy:?cpi=400");
            DisplayDevice output = new DisplayDevice("dummy:?ppi=100");
            AutoCloseable closed = closing.equals("ZevozozuDevice") ? input : output;
            CountDownLatch started = new CountDownLatch(CloseRaces.CALLERS);
            List<Future<TransferFunction>> makers = new ArrayList<>();
            for (int i = 1; i < CloseRaces.CALLERS; ++i) {
                makers.add(pool.submit(() -> {
                    started.countDown();
                    started.await();
                    try {
                        return new TransferFunction("constant:?cdgain=1", input, output);
                    } catch (IllegalStateException refused) {
                        assertTrue(refused.getMessage().startsWith(closing + ": "),
                                refused.getMessage());
                        return null;
                    }
                }));
            }
            started.countDown();
            started.await();
            boolean wasClosed;
            try {
                closed.close();
                wasClosed = true;
            } catch (IllegalStateException inUse) {
                assertTrue(inUse.getMessage().startsWith(closing + ": still used by "),
                        inUse.getMessage());
                wasClosed = false;
            }
            List<TransferFunction> made = new ArrayList<>();
            for (Future<TransferFunction> maker : makers) {
                TransferFunction function = CloseRaces.result(maker);
                if (function != null) made.add(function);
            }
            // 4 counts at 400 counts per inch onto 100 pixels per inch: one pixel. A function
            // whose device or display was freed under it reads freed memory here.
            for (TransferFunction function : made) assertEquals(new Point(1, 0), function.applyi(4, 0));
            assertFalse(wasClosed && !made.isEmpty(),
                    closing + " closed while " + made.size() + " functions made with it are open");
            for (TransferFunction function : made) function.close();
            if (!input.isClosed()) input.close();
            if (!output.isClosed()) output.close();
        });
    }
}
