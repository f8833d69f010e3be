package org.dararuduv;

import java.util.function.LongConsumer;
import java.util.function.LongFunction;

/**
 * The native object of a device, display or transfer function: its address, whether it is
 * closed, the native calls in progress on it and the open transfer functions that use it.
 *
 * <p>Every native method of the owning class runs through {@link #call}: the call is counted
 * while the native method runs and receives the address. {@link #close()} marks the object
 * closed, waits until the calls in progress have returned and only then gives the address away
 * to be released. Calls that begin once the object is marked closed throw {@link
 * IllegalStateException} at once; they never wait for the close. So a call racing close()
 * either completes on a live native object or throws, and a thread that close() waits for never
 * waits for close() in turn: a motion listener that calls its device while another thread closes
 * it gets the exception, and the close, which waits in native code until the listener has
 * returned, finishes.
 *
 * <p>The state is guarded by this object's monitor, so that the user count and the closed mark
 * change in one step: {@link #addUser()} fails once the object is closed, and close() is refused
 * while a user exists. Nothing is called with the monitor held except the test pause.
 */
final class Lifetime {
    /**
     * Tests only: when set, runs at the points where a close and a use may overlap (inside a
     * counted call before the native method; in close() between the user check and the closed
     * mark; after a native object is released), so that races happen often. Null otherwise.
     */
    static volatile Runnable testPause;

    private final String owner;
    private long nativeHandle; // the native object's address; 0 before open() and once closed
    private boolean closed;
    private int calls; // native calls in progress
    private int users; // open transfer functions made with the object

    /**
     * @param owner the class name that error messages give
     */
    Lifetime(String owner) {
        this.owner = owner;
    }

    static void pauseForTests() {
        Runnable pause = testPause;
        if (pause != null) pause.run();
    }

    /**
     * Takes the native object just made; calls may begin.
     *
     * @param handle its address
     * @return false when close() came first (from a listener called during the construction):
     *     the caller releases the object itself
     */
    synchronized boolean open(long handle) {
        if (closed) return false;
        nativeHandle = handle;
        return true;
    }

    /** @return true once close() has begun */
    synchronized boolean isClosed() {
        return closed;
    }

    /** @return the open transfer functions made with the object */
    synchronized int users() {
        return users;
    }

    /**
     * A transfer function made with the object is opening: the object cannot close until
     * {@link #removeUser()}.
     *
     * @return the address of the native object, for the function to use
     * @throws IllegalStateException when the object is closed
     */
    synchronized long addUser() {
        requireOpen();
        ++users;
        return nativeHandle;
    }

    /** A transfer function made with the object closed (or failed to open). */
    synchronized void removeUser() {
        --users;
    }

    /**
     * Marks the object closed and waits until no native call on it is in progress.
     *
     * @return the address of the native object, for the one call that must release it; 0 when
     *     the object was closed already (or is being closed on another thread)
     * @throws IllegalStateException while a transfer function uses the object; it stays open
     */
    synchronized long close() {
        if (closed) return 0;
        if (users > 0) {
            throw new IllegalStateException(
                    owner + ": still used by " + users + " open TransferFunction(s)");
        }
        pauseForTests();
        closed = true;
        boolean interrupted = false;
        while (calls > 0) {
            try {
                wait();
            } catch (InterruptedException e) {
                // The native object must not be freed under a call: finish waiting.
                interrupted = true;
            }
        }
        if (interrupted) Thread.currentThread().interrupt();
        final long released = nativeHandle;
        nativeHandle = 0;
        return released;
    }

    /**
     * Runs a native method on the object's address; the object does not close while it runs.
     *
     * @param method the native method, given the address
     * @return its result
     * @throws IllegalStateException when the object is closed (the method is not called)
     */
    <R> R call(LongFunction<R> method) {
        final long handle;
        synchronized (this) {
            requireOpen();
            ++calls;
            handle = nativeHandle;
        }
        try {
            pauseForTests();
            return method.apply(handle);
        } finally {
            synchronized (this) {
                if (--calls == 0 && closed) notifyAll();
            }
        }
    }

    /** {@link #call} for a method without a result. */
    void run(LongConsumer method) {
        call(handle -> {
            method.accept(handle);
            return null;
        });
    }

    private void requireOpen() {
        if (closed || nativeHandle == 0) {
            throw new IllegalStateException(
                    owner + ": no native object (not created or already closed)");
        }
    }
}
