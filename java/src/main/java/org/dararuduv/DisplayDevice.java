package org.dararuduv;

import java.awt.Dimension;
import java.awt.Rectangle;

/**
 * The display on which the pointer moves: its bounds in pixels, physical size in millimetres,
 * resolution in pixels per inch and refresh rate in hertz.
 *
 * <p>A display is made from a URI, for example {@code dummy:?ppi=110&bw=1920&bh=1080&hz=60} or
 * {@code any:} (the X display named by the environment variable DISPLAY, else the Wayland
 * display of WAYLAND_DISPLAY), {@code wayland:wayland-1?output=0} (an output of a Wayland
 * compositor). Each object owns a native display, released by {@link #close()}; a display must
 * stay open as long as a {@link TransferFunction} made with it.
 *
 * <p>Threads: {@link #close()} may be called from any thread. Every other method may race a
 * close() on another thread: it then either completes on the live display or throws {@link
 * IllegalStateException}, never touching a released one. Apart from that an object is used by
 * one thread at a time.
 */
public final class DisplayDevice implements AutoCloseable {
    static {
        NativeLibrary.load();
    }

    /** The native display, its calls in progress and the open transfer functions made with it. */
    final Lifetime lifetime = new Lifetime("DisplayDevice");

    /**
     * Opens the default display: the URI in the environment variable DISPLAY_DEVICE, or {@code
     * any:?debugLevel=1} when it is not set.
     *
     * @throws IllegalArgumentException when the URI's scheme is not supported
     * @throws RuntimeException when the display cannot be opened (with the library's message)
     */
    public DisplayDevice() {
        this(null);
    }

    /**
     * Opens the display that a URI names. An empty or null URI, or one containing "default:",
     * stands for the default display (see {@link #DisplayDevice()}).
     *
     * @param uri the display's URI, such as {@code dummy:?ppi=110}
     * @throws IllegalArgumentException when the URI's scheme is not supported
     * @throws RuntimeException when the display cannot be opened (with the library's message)
     */
    public DisplayDevice(String uri) {
        this(uri, false);
    }

    private DisplayDevice(String uri, boolean strict) {
        lifetime.open(initDisplayDevice(uri, strict));
    }

    /**
     * Opens the display that a URI names, after checking the URI strictly: an unknown key, a
     * value that does not read as its key's type or lies outside its range is refused instead
     * of being warned about (the constructors warn on the standard error stream and go on with
     * the defaults).
     *
     * @param uri the display's URI (see {@link #DisplayDevice(String)})
     * @return the open display
     * @throws IllegalArgumentException when the URI has a problem (the message names the
     *     scheme, the key and the value) or its scheme is not supported
     * @throws RuntimeException when the display cannot be opened (with the library's message)
     */
    public static DisplayDevice strict(String uri) {
        return new DisplayDevice(uri, true);
    }

    private native long initDisplayDevice(String uri, boolean strict);

    private static native void releaseDisplayDevice(long handle);

    /**
     * The resolution along the diagonal.
     *
     * @return pixels per inch
     * @throws IllegalStateException when the display is closed
     */
    public double getResolution() {
        return lifetime.call(DisplayDevice::getResolution);
    }

    private static native double getResolution(long handle);

    /**
     * The refresh rate.
     *
     * @return hertz
     * @throws IllegalStateException when the display is closed
     */
    public double getRefreshRate() {
        return lifetime.call(DisplayDevice::getRefreshRate);
    }

    private static native double getRefreshRate(long handle);

    /**
     * The bounds in the desktop's coordinates; fractional values are rounded outwards to whole
     * pixels.
     *
     * @return a new rectangle in pixels
     * @throws IllegalStateException when the display is closed
     */
    public Rectangle getBounds() {
        return lifetime.call(DisplayDevice::getBounds);
    }

    private static native Rectangle getBounds(long handle);

    /**
     * The physical size of the visible area.
     *
     * @return a new dimension in millimetres (width and height are rounded up to whole
     *     millimetres by {@link Dimension})
     * @throws IllegalStateException when the display is closed
     */
    public Dimension getSize() {
        return lifetime.call(DisplayDevice::getSize);
    }

    private static native Dimension getSize(long handle);

    /**
     * Sets the level of diagnostics written to the standard error stream (0: none).
     *
     * @param level the level
     * @throws IllegalStateException when the display is closed
     */
    public void setDebugLevel(int level) {
        lifetime.run(handle -> setDebugLevel(handle, level));
    }

    private static native void setDebugLevel(long handle, int level);

    /**
     * The display's configuration, with the settings that differ from their defaults; it opens
     * an equivalent display again.
     *
     * @return the URI text
     * @throws IllegalStateException when the display is closed
     */
    public String getURI() {
        return lifetime.call(DisplayDevice::getURI);
    }

    private static native String getURI(long handle);

    /**
     * Whether {@link #close()} was called.
     *
     * @return true once closed
     */
    public boolean isClosed() {
        return lifetime.isClosed();
    }

    /**
     * Releases the native display. Calling it again does nothing; afterwards every other method
     * throws {@link IllegalStateException}. Any thread: it waits until the calls in progress on
     * other threads have returned; calls that begin meanwhile throw at once.
     *
     * @throws IllegalStateException when a transfer function made with this display is still
     *     open (close it first); the display then stays open
     */
    @Override
    public void close() {
        final long handle = lifetime.close();
        if (handle == 0) return;
        releaseDisplayDevice(handle);
        Lifetime.pauseForTests();
    }

    /**
     * The URI text, or a note that the display is closed.
     *
     * @return a description
     */
    @Override
    public String toString() {
        try {
            return "DisplayDevice[" + getURI() + "]";
        } catch (IllegalStateException closed) {
            return "DisplayDevice[closed]";
        }
    }
}
