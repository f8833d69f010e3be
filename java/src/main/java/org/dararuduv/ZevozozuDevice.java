package org.dararuduv;


/**
 * An input device (mouse, touchpad) that reports relative motion in device counts and the state
 * of its buttons to a {@link MotionListener}.
 *
 * <p>A device is made from a URI: {@code dummy:?cpi=800&hz=1000} (a device that never moves),
 * {@code any:} (the first attached mouse, optionally {@code any:?vendor=0x046d&product=0xc077}),
 * or {@code input:/dev/input/event5} (one attached device). A system device stays valid while
 * its hardware comes and goes: it is inactive while nothing fits and reports again once a fitting
 * device is attached.
 *
 * <p>Each object owns a native device and keeps itself alive until {@link #close()} is called:
 * close every device.
 *
 * <p>Threads: {@link #close()} and the listener methods may be called from any thread, the motion
 * listener included. Every other method may race a close() on another thread: it then either
 * completes on the live device or throws {@link IllegalStateException}, never touching a released
 * one. Apart from that an object is used by one thread at a time, except that a system device
 * ({@code any:}, {@code input:}) may be queried from any thread, its listener's included. Once
 * close() has begun, calls that begin throw at once, the listener's included: close() waits for
 * the calls in progress and for the listener to return, and a listener that keeps calling its
 * device ends with the exception instead of holding close() up. A listener may close its own
 * device; that close() does not wait for the listener itself.
 */
public final class ZevozozuDevice implements AutoCloseable {
    static {
        NativeLibrary.load();
    }

    /** Bit of the left button in a report's button set. */
    public static final int BUTTON_LEFT = 1;
    /** Bit of the right button in a report's button set. */
    public static final int BUTTON_RIGHT = 2;
    /** Bit of the middle button in a report's button set. */
    public static final int BUTTON_MIDDLE = 4;
    /**
     * Bit of the side button in a report's button set: reported only by a system device whose
     * URI sets "buttons" to 5 (read through an event node).
     */
    public static final int BUTTON_SIDE = 8;
    /** Bit of the extra button, reported as {@link #BUTTON_SIDE} is. */
    public static final int BUTTON_EXTRA = 16;

    private volatile MotionListener listener;
    /** The native device, its calls in progress and the open transfer functions made with it. */
    final Lifetime lifetime = new Lifetime("ZevozozuDevice");

    /**
     * Opens the default device: the URI in the environment variable ZEVOZOZU_DEVICE, or {@code
     * any:?debugLevel=1} when it is not set. Reports go nowhere until a listener is set.
     *
     * @throws IllegalArgumentException when the URI's scheme is not supported
     * @throws RuntimeException when the device cannot be made (with the library's message)
     */
    public ZevozozuDevice() {
        this(null, null);
    }

    /**
     * Opens the device that a URI names; reports go nowhere until a listener is set. An empty or
     * null URI, or one containing "default:", stands for the default device.
     *
     * @param uri the device's URI
     * @throws IllegalArgumentException when the URI's scheme is not supported
     * @throws RuntimeException when the device cannot be made (with the library's message)
     */
    public ZevozozuDevice(String uri) {
        this(uri, null);
    }

    /**
     * Opens the device that a URI names, with the listener that hears its reports from the
     * first one on.
     *
     * @param uri the device's URI (see {@link #ZevozozuDevice(String)})
     * @param listener the listener, or null
     * @throws IllegalArgumentException when the URI's scheme is not supported
     * @throws RuntimeException when the device cannot be made (with the library's message)
     */
    public ZevozozuDevice(String uri, MotionListener listener) {
        this(uri, listener, false);
    }

    private ZevozozuDevice(String uri, MotionListener listener, boolean strict) {
        this.listener = listener;
        final long handle = initZevozozuDevice(uri, strict);
        // A listener given here may close the device before the constructor returns.
        if (!lifetime.open(handle)) releaseZevozozuDevice(handle);
    }

    /**
     * Opens the device that a URI names, after checking the URI strictly: an unknown key, a
     * value that does not read as its key's type or lies outside its range is refused instead
     * of being warned about (the constructors warn on the standard error stream and go on with
     * the defaults).
     *
     * @param uri the device's URI (see {@link #ZevozozuDevice(String)})
     * @return the open device; reports go nowhere until a listener is set
     * @throws IllegalArgumentException when the URI has a problem (the message names the
     *     scheme, the key and the value) or its scheme is not supported
     * @throws RuntimeException when the device cannot be made (with the library's message)
     */
    public static ZevozozuDevice strict(String uri) {
        return new ZevozozuDevice(uri, null, true);
    }

    /**
     * Replaces the listener; null stops the reports from going anywhere. Any thread; a report
     * being delivered may still reach the previous listener.
     *
     * @param listener the new listener, or null
     */
    public void setMotionListener(MotionListener listener) {
        this.listener = listener;
    }

    /**
     * The current listener.
     *
     * @return the listener, or null
     */
    public MotionListener getMotionListener() {
        return listener;
    }

    /** Called by the native side on the reader thread for every report. */
    private void callback(long timestamp, int dx, int dy, int buttons) {
        MotionListener current = listener;
        if (current != null) current.motion(timestamp, dx, dy, buttons);
    }

    private native long initZevozozuDevice(String uri, boolean strict);

    private static native void releaseZevozozuDevice(long handle);

    /**
     * Suspends the calling thread; reports keep arriving on their own thread.
     *
     * @param milliseconds how long (0 or less returns at once)
     */
    public static native void idle(int milliseconds);

    /**
     * The resolution.
     *
     * @return counts per inch (400 when the device cannot tell)
     * @throws IllegalStateException when the device is closed
     */
    public double getResolution() {
        return lifetime.call(ZevozozuDevice::getResolution);
    }

    private static native double getResolution(long handle);

    /**
     * The report rate: configured, estimated from the reports, or 125 when unknown.
     *
     * @return reports per second
     * @throws IllegalStateException when the device is closed
     */
    public double getUpdateFrequency() {
        return lifetime.call(ZevozozuDevice::getUpdateFrequency);
    }

    private static native double getUpdateFrequency(long handle);

    /**
     * Whether the device delivers reports now (a system device is bound to attached hardware).
     *
     * @return true when active
     * @throws IllegalStateException when the device is closed
     */
    public boolean isActive() {
        return lifetime.call(ZevozozuDevice::isActive);
    }

    private static native boolean isActive(long handle);

    /**
     * The vendor identifier of the hardware.
     *
     * @return the identifier, 0 when unknown
     * @throws IllegalStateException when the device is closed
     */
    public int getVendorID() {
        return lifetime.call(ZevozozuDevice::getVendorID);
    }

    private static native int getVendorID(long handle);

    /**
     * The product identifier of the hardware.
     *
     * @return the identifier, 0 when unknown
     * @throws IllegalStateException when the device is closed
     */
    public int getProductID() {
        return lifetime.call(ZevozozuDevice::getProductID);
    }

    private static native int getProductID(long handle);

    /**
     * Sets the level of diagnostics written to the standard error stream (0: none).
     *
     * @param level the level
     * @throws IllegalStateException when the device is closed
     */
    public void setDebugLevel(int level) {
        lifetime.run(handle -> setDebugLevel(handle, level));
    }

    private static native void setDebugLevel(long handle, int level);

    /**
     * The device's configuration, with the settings that differ from their defaults; it opens an
     * equivalent device again.
     *
     * @return the URI text
     * @throws IllegalStateException when the device is closed
     */
    public String getURI() {
        return lifetime.call(ZevozozuDevice::getURI);
    }

    private static native String getURI(long handle);

    /**
     * The vendor's name.
     *
     * @return the name, "???" when unknown
     * @throws IllegalStateException when the device is closed
     */
    public String getVendor() {
        return lifetime.call(ZevozozuDevice::getVendor);
    }

    private static native String getVendor(long handle);

    /**
     * The product's name.
     *
     * @return the name, "???" when unknown
     * @throws IllegalStateException when the device is closed
     */
    public String getProduct() {
        return lifetime.call(ZevozozuDevice::getProduct);
    }

    private static native String getProduct(long handle);

    /**
     * Whether {@link #close()} was called.
     *
     * @return true once closed
     */
    public boolean isClosed() {
        return lifetime.isClosed();
    }

    /**
     * Releases the native device. When the call that releases it returns, the listener runs on
     * no other thread and is never called again (a call made meanwhile on another thread returns
     * at once). Calling it again does nothing; afterwards the other methods throw {@link
     * IllegalStateException}. Any thread, the listener included: it waits until the calls of
     * the device in progress on other threads have returned (calls that begin meanwhile throw
     * {@link IllegalStateException} at once), and a listener that closes its own device returns
     * from close() without waiting for itself.
     *
     * @throws IllegalStateException when a transfer function made with this device is still open
     *     (close it first); the device then stays open
     */
    @Override
    public void close() {
        final long handle = lifetime.close();
        if (handle == 0) return;
        releaseZevozozuDevice(handle);
        Lifetime.pauseForTests();
    }

    /**
     * The URI text, or a note that the device is closed.
     *
     * @return a description
     */
    @Override
    public String toString() {
        try {
            return "ZevozozuDevice[" + getURI() + "]";
        } catch (IllegalStateException closed) {
            return "ZevozozuDevice[closed]";
        }
    }
}
