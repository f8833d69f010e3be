package org.dararuduv;

import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * Whether a device or display is closed, and how many open transfer functions use it: while
 * one does, closing is refused, since it would free native memory the function still reads.
 */
final class Lifetime {
    private final String owner;
    private final AtomicBoolean closed = new AtomicBoolean();
    private final AtomicInteger users = new AtomicInteger();

    /**
     * @param owner the class name that error messages give
     */
    Lifetime(String owner) {
        this.owner = owner;
    }

    /** @return true once closed */
    boolean isClosed() {
        return closed.get();
    }

    /** @return the open transfer functions made with the object */
    int users() {
        return users.get();
    }

    /** A transfer function made with the object opened. */
    void addUser() {
        users.incrementAndGet();
    }

    /** A transfer function made with the object closed (or failed to open). */
    void removeUser() {
        users.decrementAndGet();
    }

    /**
     * Marks the object closed.
     *
     * @return true for the one call that must release the native object, false when it was
     *     closed already
     * @throws IllegalStateException while a transfer function uses the object; it stays open
     */
    boolean close() {
        if (closed.get()) return false;
        final int count = users.get();
        if (count > 0) {
            throw new IllegalStateException(
                    owner + ": still used by " + count + " open TransferFunction(s)");
        }
        return closed.compareAndSet(false, true);
    }
}
