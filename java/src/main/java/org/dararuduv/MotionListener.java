package org.dararuduv;

/**
 * Receives the motion reports of a {@link ZevozozuDevice}.
 *
 * <p>Reports arrive on a thread of the library (the device's reader thread, attached to the
 * virtual machine as a daemon thread), never on a thread of the program: a listener that shares
 * state with other threads synchronises itself, and it returns quickly, since the next report of
 * the device waits for it. An exception thrown by the listener is printed and the reports go on.
 */
@FunctionalInterface
public interface MotionListener {
    /**
     * One motion report.
     *
     * @param timestamp the report time, in nanoseconds since 1970-01-01T00:00:00Z
     * @param dx the displacement to the right since the previous report, in device counts
     * @param dy the displacement downwards since the previous report, in device counts
     * @param buttons the buttons held down: a bit set of {@link ZevozozuDevice#BUTTON_LEFT},
     *     {@link ZevozozuDevice#BUTTON_RIGHT} and {@link ZevozozuDevice#BUTTON_MIDDLE}
     */
    void motion(long timestamp, int dx, int dy, int buttons);
}
