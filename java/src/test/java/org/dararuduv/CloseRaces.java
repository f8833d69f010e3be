package org.dararuduv;

import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.locks.LockSupport;
import java.util.function.Consumer;

/**
 * What the tests of close() racing other threads share: the pause that widens the windows in
 * which a close and a use overlap, a caller that uses an object until it is closed, and the
 * results of the threads that race.
 */
final class CloseRaces {
    /** How long one test races: bounded, and long enough for hundreds of rounds. */
    static final long RACE_NANOS = TimeUnit.MILLISECONDS.toNanos(1000);
    /** Every wait: long enough for a loaded machine, reached only when something is broken. */
    static final long PATIENCE_MS = 10_000;
    /** Threads that call an object while it is being closed. */
    static final int CALLERS = 6;
    /** The sleep at each of Lifetime's pause points while a race runs. */
    private static final long PAUSE_NANOS = TimeUnit.MICROSECONDS.toNanos(300);

    /** The queries of a device, which a system device answers on any thread. */
    static final List<Consumer<ZevozozuDevice>> DEVICE_QUERIES =
            List.of(
                    ZevozozuDevice::getURI,
                    ZevozozuDevice::getResolution,
                    ZevozozuDevice::getUpdateFrequency,
                    ZevozozuDevice::isActive,
                    ZevozozuDevice::getVendorID,
                    ZevozozuDevice::getProductID,
                    ZevozozuDevice::getVendor,
                    ZevozozuDevice::getProduct);

    private CloseRaces() {}

    /** One round of a race: objects made, raced and closed. */
    interface Round {
        void run() throws Exception;
    }

    /**
     * Runs round after round for {@link #RACE_NANOS}, and fails unless more than a few ran.
     *
     * @param what the race, for the failure message
     */
    static void repeat(String what, Round round) throws Exception {
        final long deadline = System.nanoTime() + RACE_NANOS;
        int rounds = 0;
        while (System.nanoTime() < deadline) {
            round.run();
            ++rounds;
        }
        assertTrue(rounds > 2, "only " + rounds + " rounds of " + what);
    }

    /** Makes every pause point of Lifetime sleep a little, until {@link #stopPausing()}. */
    static void startPausing() {
        Lifetime.testPause = () -> LockSupport.parkNanos(PAUSE_NANOS);
    }

    static void stopPausing() {
        Lifetime.testPause = null;
    }

    /**
     * Calls the methods of an object in turn, starting at calls[first], until one of them throws
     * IllegalStateException because the object is closed; anything else thrown ends the caller
     * with that failure.
     *
     * @param owner the class name the exception's message must begin with
     * @param started counted down once before the first call
     * @return the calls that completed
     */
    static <T> long callUntilClosed(
            T object, List<Consumer<T>> calls, int first, String owner, CountDownLatch started) {
        started.countDown();
        for (long completed = 0; ; ++completed) {
            try {
                calls.get((int) ((first + completed) % calls.size())).accept(object);
            } catch (IllegalStateException closed) {
                assertTrue(closed.getMessage().startsWith(owner + ": "), closed.getMessage());
                return completed;
            }
        }
    }

    /** The result of a task, with the failure that ended it thrown as it was. */
    static <V> V result(Future<V> task) throws Exception {
        try {
            return task.get(PATIENCE_MS, TimeUnit.MILLISECONDS);
        } catch (ExecutionException e) {
            if (e.getCause() instanceof Exception) throw (Exception) e.getCause();
            if (e.getCause() instanceof Error) throw (Error) e.getCause();
            throw e;
        }
    }
}
