package org.dararuduv;

import java.awt.Point;
import java.awt.geom.Point2D;
import java.util.Objects;
import java.util.concurrent.atomic.AtomicBoolean;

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
 * <p>A function serves one stream of events, for example the reports of its device's listener.
 * Its methods are synchronized, so that {@link #close()} may come from another thread: it waits
 * for a conversion in progress, and later calls throw {@link IllegalStateException}. Each object
 * owns a native function, released by {@link #close()}.
 */
public final class TransferFunction implements AutoCloseable {
    static {
        NativeLibrary.load();
    }

    /** The time stamp that stands for "not given": the function reads the clock itself. */
    public static final long UNDEFINED_TIME = Long.MIN_VALUE;

    /** Address of the native function, 0 when there is none (read by the native methods). */
    private long nativeHandle;

    private final ZevozozuDevice input;
    private final DisplayDevice output;
    private final AtomicBoolean closed = new AtomicBoolean();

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
        input.lifetime.addUser();
        output.lifetime.addUser();
        try {
            nativeHandle = initTransferFunction(uri, input, output, strict);
        } catch (RuntimeException | Error e) {
            input.lifetime.removeUser();
            output.lifetime.removeUser();
            throw e;
        }
    }

    private native long initTransferFunction(
            String uri, ZevozozuDevice input, DisplayDevice output, boolean strict);

    private native void releaseTransferFunction();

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
    public synchronized native Point applyi(int dx, int dy, long timestamp);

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
    public synchronized native Point2D.Double applyd(int dx, int dy, long timestamp);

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
    public synchronized native void clearState();

    /**
     * The function's configuration, with the arguments that differ from their defaults; it makes
     * an equivalent function again.
     *
     * @return the URI text
     * @throws IllegalStateException when the function is closed
     */
    public synchronized native String getURI();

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
        return closed.get();
    }

    /**
     * Releases the native function, once no conversion is in progress; the device and the
     * display may be closed afterwards.
     * Calling it again does nothing; afterwards the other native methods throw {@link
     * IllegalStateException}.
     */
    @Override
    public synchronized void close() {
        if (!closed.compareAndSet(false, true)) return;
        releaseTransferFunction();
        nativeHandle = 0;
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
        return isClosed() ? "TransferFunction[closed]" : "TransferFunction[" + getURI() + "]";
    }
}
