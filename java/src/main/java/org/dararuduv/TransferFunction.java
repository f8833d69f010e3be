package org.dararuduv;

import java.awt.Point;
import java.awt.geom.Point2D;
import java.util.Objects;

/**
 * Turns the displacement of a {@link ZevozozuDevice}, in counts, into the displacement of the
 * pointer on a {@link DisplayDevice}, in pixels.
 *
 * <p>A function is made from a URI, for example {@code constant:?cdgain=2}, {@code
 * sigmoid:?gmin=1&gmax=6&v1=0.05&v2=0.2}, {@code system:} (the acceleration the X server is set
 * to) or {@code composition:...}, together with the device and the display it works on; it asks
 * them for their resolutions at every event. Both must stay open while the function is open:
 * closing either of them first is refused.
 *
 * <p>A function serves one stream of events, for example the reports of its device's listener;
 * its conversions are synchronized, so that calls from several threads take turns. {@link
 * #close()} may be called from any thread, and every other method may race it: a call in
 * progress completes on the live function (close() waits for it), a call that begins once
 * close() has begun throws {@link IllegalStateException}. Each object owns a native function,
 * released by {@link #close()}.
 */
public final class TransferFunction implements AutoCloseable {
    static {
        NativeLibrary.load();
    }

    /** The time stamp that stands for "not given": the function reads the clock itself. */
    public static final long UNDEFINED_TIME = Long.MIN_VALUE;

    /** The native function and its calls in progress. */
    private final Lifetime lifetime = new Lifetime("TransferFunction");

    private final ZevozozuDevice input;
    private final DisplayDevice output;

    /**
     * Makes the function that a URI names for a device and a display. An empty or null URI
     * stands for the URI in the environment variable ZEVOZOZU_FUNCTION.
     *
     * @param uri the function's URI
     * @param input the device whose counts go in; stays open as long as the function
     * @param output the display whose pixels come out; stays open as long as the function
     * @throws NullPointerException when input or output is null
     * @throws IllegalStateException when input or output is closed
     * @throws IllegalArgumentException when the URI's scheme is not supported, or the URI is
     *     empty and ZEVOZOZU_FUNCTION is not set
     * @throws RuntimeException when the function cannot be made (with the library's message)
     */
    public TransferFunction(String uri, ZevozozuDevice input, DisplayDevice output) {
        this(uri, input, output, false);
    }

    /**
     * Makes the function that a URI names for a device and a display, after checking strictly:
     * a problem in the URI (an unknown key, a value that does not read as its key's type or
     * lies outside its range, a missing required key, also in an inner function or a chain
     * file's line), a device or display whose resolution or report rate is not finite and
     * above 0, or an {@code interp:} data directory without a usable table is refused instead
     * of being warned about.
     *
     * @param uri the function's URI (see {@link #TransferFunction(String, ZevozozuDevice,
     *     DisplayDevice)})
     * @param input the device whose counts go in; stays open as long as the function
     * @param output the display whose pixels come out; stays open as long as the function
     * @return the function
     * @throws NullPointerException when input or output is null
     * @throws IllegalStateException when input or output is closed
     * @throws IllegalArgumentException when the check refuses the URI or the set-up (the
     *     message names the scheme, key and value, or the device or display and its value, or
     *     the data directory), or the scheme is not supported
     * @throws RuntimeException when the function cannot be made (with the library's message)
     */
    public static TransferFunction strict(String uri, ZevozozuDevice input, DisplayDevice output) {
        return new TransferFunction(uri, input, output, true);
    }

    private TransferFunction(
            String uri, ZevozozuDevice input, DisplayDevice output, boolean strict) {
        this.input = Objects.requireNonNull(input, "input");
        this.output = Objects.requireNonNull(output, "output");
        // Once counted as users, neither can close (and free what the function reads) until
        // close() here removes the function again.
        final long device = input.lifetime.addUser();
        try {
            final long display = output.lifetime.addUser();
            try {
                lifetime.open(initTransferFunction(uri, device, display, strict));
            } catch (RuntimeException | Error e) {
                output.lifetime.removeUser();
                throw e;
            }
        } catch (RuntimeException | Error e) {
            input.lifetime.removeUser();
            throw e;
        }
    }

    private static native long initTransferFunction(
            String uri, long device, long display, boolean strict);

    private static native void releaseTransferFunction(long handle);

    /**
     * Converts one report into whole pixels; the fractions left over are carried to the next
     * call where the function does so.
     *
     * @param dx counts to the right
     * @param dy counts downwards
     * @param timestamp the report time in nanoseconds since the epoch, or {@link
     *     #UNDEFINED_TIME}
     * @return a new point holding the displacement in pixels
     * @throws IllegalStateException when the function is closed
     */
    public synchronized Point applyi(int dx, int dy, long timestamp) {
        return lifetime.call(handle -> applyi(handle, dx, dy, timestamp));
    }

    private static native Point applyi(long handle, int dx, int dy, long timestamp);

    /**
     * {@link #applyi(int, int, long)} with the time of the call.
     *
     * @param dx counts to the right
     * @param dy counts downwards
     * @return a new point holding the displacement in pixels
     * @throws IllegalStateException when the function is closed
     */
    public Point applyi(int dx, int dy) {
        return applyi(dx, dy, UNDEFINED_TIME);
    }

    /**
     * Converts one report into fractional pixels.
     *
     * @param dx counts to the right
     * @param dy counts downwards
     * @param timestamp the report time in nanoseconds since the epoch, or {@link
     *     #UNDEFINED_TIME}
     * @return a new point holding the displacement in pixels
     * @throws IllegalStateException when the function is closed
     */
    public synchronized Point2D.Double applyd(int dx, int dy, long timestamp) {
        return lifetime.call(handle -> applyd(handle, dx, dy, timestamp));
    }

    private static native Point2D.Double applyd(long handle, int dx, int dy, long timestamp);

    /**
     * {@link #applyd(int, int, long)} with the time of the call.
     *
     * @param dx counts to the right
     * @param dy counts downwards
     * @return a new point holding the displacement in pixels
     * @throws IllegalStateException when the function is closed
     */
    public Point2D.Double applyd(int dx, int dy) {
        return applyd(dx, dy, UNDEFINED_TIME);
    }

    /**
     * Forgets everything carried from one report to the next (fractions of pixels, the speed
     * history).
     *
     * @throws IllegalStateException when the function is closed
     */
    public synchronized void clearState() {
        lifetime.run(TransferFunction::clearState);
    }

    private static native void clearState(long handle);

    /**
     * The function's configuration, with the arguments that differ from their defaults; it makes
     * an equivalent function again.
     *
     * @return the URI text
     * @throws IllegalStateException when the function is closed
     */
    public synchronized String getURI() {
        return lifetime.call(TransferFunction::getURI);
    }

    private static native String getURI(long handle);

    /**
     * The device the function was made with.
     *
     * @return the device
     */
    public ZevozozuDevice getInput() {
        return input;
    }

    /**
     * The display the function was made with.
     *
     * @return the display
     */
    public DisplayDevice getOutput() {
        return output;
    }

    /**
     * Whether {@link #close()} was called.
     *
     * @return true once closed
     */
    public boolean isClosed() {
        return lifetime.isClosed();
    }

    /**
     * Releases the native function, once no call of it is in progress on another thread; the
     * device and the display may be closed afterwards. Any thread, a motion listener included.
     * Calling it again does nothing; afterwards the other native methods throw {@link
     * IllegalStateException}.
     */
    @Override
    public void close() {
        final long handle = lifetime.close();
        if (handle == 0) return;
        releaseTransferFunction(handle);
        Lifetime.pauseForTests();
        input.lifetime.removeUser();
        output.lifetime.removeUser();
    }

    /**
     * The URI text, or a note that the function is closed.
     *
     * @return a description
     */
    @Override
    public String toString() {
        try {
            return "TransferFunction[" + getURI() + "]";
        } catch (IllegalStateException closed) {
            return "TransferFunction[closed]";
        }
    }
}
