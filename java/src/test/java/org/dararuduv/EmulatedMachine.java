package org.dararuduv;

/**
 * The machine emulated by umockdev for the hot-plug tests: the devices of
 * tests/fixtures/devices, plugged and unplugged at will, and motion written into their nodes.
 *
 * <p>Backed by a small native helper (the system property {@code dararuduv.test.machine} names
 * its file) that drives the same testbed as the native Linux input tests. The JVM must run under
 * umockdev-wrapper, and {@link #start()} must come before anything starts the device manager.
 */
final class EmulatedMachine {
    static {
        NativeLibrary.load();
        String helper = System.getProperty("dararuduv.test.machine");
        if (helper == null || helper.isEmpty()) {
            throw new IllegalStateException("the system property dararuduv.test.machine is not set");
        }
        System.load(helper);
    }

    private EmulatedMachine() {}

    /** Creates the process's testbed (once); the device manager may start afterwards. */
    static native void start();

    /**
     * Plugs a fixture and waits until the manager lists uri.
     *
     * @return whether it did in time
     */
    static native boolean plug(String fixture, String uri);

    /**
     * Unplugs a fixture and waits until the manager no longer lists uri.
     *
     * @return whether it did in time
     */
    static native boolean unplug(String fixture, String uri);

    /**
     * Unplugs every fixture still plugged, one at a time, and waits until the manager lists
     * nothing.
     *
     * @return whether it did in time
     */
    static native boolean unplugAll();

    /** Writes one evdev report (REL_X dx, REL_Y dy, SYN_REPORT) into an event node. */
    static native void move(String node, int dx, int dy);

    /** The URI texts the manager lists now. */
    static native String[] attachedURIs();
}
