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
     * The fixtures whose facts (tests/fixtures/devices/NAME.fixture) fit, in name order.
     *
     * @param facts "key=value" for a fact the fixture must have, "!key=value" for one it must not
     */
    static native String[] fixtures(String... facts);

    /** A fact of a fixture ("uri", "vendorID", "product"...); "" when it states none. */
    static native String fact(String fixture, String key);

    /** A numeric fact of a fixture: decimal, or hexadecimal after "0x". */
    static long number(String fixture, String key) {
        return Long.decode(fact(fixture, key));
    }

    /** The node the library reads: the path of the fixture's "uri". */
    static String node(String fixture) {
        return fact(fixture, "uri").substring("input:".length());
    }

    /**
     * Plugs a fixture and waits until the manager lists its URI.
     *
     * @return whether it did in time
     */
    static native boolean plug(String fixture);

    /**
     * Unplugs a fixture and waits until the manager no longer lists its URI.
     *
     * @return whether it did in time
     */
    static native boolean unplug(String fixture);

    /**
     * Unplugs every fixture still plugged, one at a time, and waits until the manager lists
     * nothing.
     *
     * @return whether it did in time
     */
    static native boolean unplugAll();

    /** Writes one evdev report (REL_X dx, REL_Y dy, SYN_REPORT) into the fixture's node. */
    static native void move(String fixture, int dx, int dy);

    /** The URI texts the manager lists now. */
    static native String[] attachedURIs();
}
