package org.dararuduv;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTimeoutPreemptively;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

/**
 * close() and the motion listener, on the machine emulated by umockdev: a listener that closes
 * its own device while other threads call it, and a close on another thread while the listener
 * calls the device. Neither may crash or deadlock; Lifetime's pause points sleep meanwhile, so
 * that calls are in progress whenever a close begins.
 */
@Tag("umockdev")
class ListenerCloseTest {
    private static String mouse;
    private final ExecutorService pool = Executors.newFixedThreadPool(CloseRaces.CALLERS + 1);

    @BeforeAll
    static void plugAMouse() {
        EmulatedMachine.start();
        mouse = EmulatedMachine.fixtures("kind=mouse", "bus=usb", "format=evdev")[0];
        assertTrue(EmulatedMachine.plug(mouse), "the mouse was never listed");
    }

    @AfterAll
    static void unplug() {
        assertTrue(EmulatedMachine.unplugAll(), "devices still attached after the test");
    }

    @BeforeEach
    void pause() {
        CloseRaces.startPausing();
    }

    @AfterEach
    void stop() {
        CloseRaces.stopPausing();
        pool.shutdownNow();
    }

    @Test
    void aListenerMayCloseItsOwnDeviceWhileOtherThreadsCallIt() throws Exception {
        CloseRaces.repeat("a listener closing its device", () -> {
            ZevozozuDevice device = boundDevice();
            CompletableFuture<Throwable> closing = new CompletableFuture<>();
            AtomicBoolean closed = new AtomicBoolean();
            AtomicInteger late = new AtomicInteger();
            device.setMotionListener((time, dx, dy, buttons) -> {
                if (closed.get()) late.incrementAndGet();
                if (closing.isDone()) return;
                try {
                    device.close();
                    closed.set(true);
                    closing.complete(null);
                } catch (Throwable failure) {
                    closing.complete(failure);
                }
            });
            CountDownLatch started = new CountDownLatch(CloseRaces.CALLERS);
            List<Future<Long>> callers = new ArrayList<>();
            for (int i = 0; i < CloseRaces.CALLERS; ++i) {
                final int first = i;
                callers.add(pool.submit(() -> CloseRaces.callUntilClosed(
                        device, CloseRaces.DEVICE_QUERIES, first, "ZevozozuDevice", started)));
            }
            started.await();
            moveUntil(closing);
            assertNull(closing.get(), "close() in the listener failed");
            for (Future<Long> caller : callers) CloseRaces.result(caller);
            assertTrue(device.isClosed());
            assertEquals(0, late.get(), "reports reached the listener after close() returned");
        });
    }

    @Test
    void closeOnAnotherThreadReturnsWhileTheListenerCallsTheDevice() throws Exception {
        CloseRaces.repeat("a close while the listener calls", () -> {
            ZevozozuDevice device = boundDevice();
            AtomicInteger reports = new AtomicInteger();
            AtomicReference<Throwable> failure = new AtomicReference<>();
            AtomicBoolean closed = new AtomicBoolean();
            AtomicInteger late = new AtomicInteger();
            device.setMotionListener((time, dx, dy, buttons) -> {
                if (closed.get()) late.incrementAndGet();
                try {
                    CloseRaces.callUntilClosed(device, CloseRaces.DEVICE_QUERIES, reports.incrementAndGet(),
                            "ZevozozuDevice", new CountDownLatch(1));
                } catch (Throwable e) {
                    failure.compareAndSet(null, e);
                }
            });
            // The listener calls the device until it is closed; close() must return meanwhile.
            CompletableFuture<Void> heard = new CompletableFuture<>();
            Future<?> feeder = pool.submit(() -> moveUntil(heard));
            while (reports.get() == 0) Thread.sleep(1);
            assertTimeoutPreemptively(Duration.ofMillis(CloseRaces.PATIENCE_MS), device::close,
                    "close() waits for a listener that calls the device");
            closed.set(true);
            heard.complete(null);
            CloseRaces.result(feeder);
            assertNull(failure.get(), () -> "the listener failed: " + failure.get());
            assertEquals(0, late.get(), "reports reached the listener after close() returned");
        });
    }

    /** A new device bound to the emulated mouse. */
    private static ZevozozuDevice boundDevice() throws InterruptedException {
        ZevozozuDevice device = new ZevozozuDevice("any:?cpi=400");
        long waited = 0;
        while (!device.isActive()) {
            assertTrue(waited++ < CloseRaces.PATIENCE_MS, "the any: device was never bound");
            Thread.sleep(1);
        }
        return device;
    }

    /** Moves the mouse every millisecond until done completes (within the patience). */
    private static Void moveUntil(CompletableFuture<?> done) throws InterruptedException {
        final long deadline = System.nanoTime() + TimeUnit.MILLISECONDS.toNanos(CloseRaces.PATIENCE_MS);
        while (!done.isDone()) {
            assertTrue(System.nanoTime() < deadline, "the listener never finished");
            EmulatedMachine.move(mouse, 1, 0);
            Thread.sleep(1);
        }
        return null;
    }
}
