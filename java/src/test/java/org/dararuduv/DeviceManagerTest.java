package org.dararuduv;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.Point;
import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.lang.ref.WeakReference;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import java.util.function.BooleanSupplier;
import java.util.function.Supplier;
import java.util.stream.Collectors;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.MethodOrderer;
import org.junit.jupiter.api.Order;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestMethodOrder;

/**
 * The device manager and system devices from Java, on the machine emulated by umockdev: the
 * device list, arrival and removal notices, and motion reports from the library's threads.
 *
 * <p>The manager is one per process and starts once, so the order of the tests matters: the
 * first one plugs a device before the Java manager exists.
 */
@Tag("umockdev")
@TestMethodOrder(MethodOrderer.OrderAnnotation.class)
class DeviceManagerTest {
    /** Two USB mice read through their event nodes, of different vendors. */
    private static String MOUSE;
    private static String MOUSE_URI;
    private static String OTHER;
    private static String OTHER_URI;
    /** Every wait: long enough for a loaded machine, reached only when something is broken. */
    private static final long PATIENCE_MS = 10_000;

    @BeforeAll
    static void startMachine() {
        EmulatedMachine.start();
        String[] mice = EmulatedMachine.fixtures("kind=mouse", "bus=usb", "format=evdev");
        assertTrue(mice.length >= 2, "two USB mice among the fixtures");
        MOUSE = mice[0];
        MOUSE_URI = EmulatedMachine.fact(MOUSE, "uri");
        for (String mouse : mice) {
            if (EmulatedMachine.number(mouse, "vendorID") != EmulatedMachine.number(MOUSE, "vendorID")) {
                OTHER = mouse;
                break;
            }
        }
        assertNotNull(OTHER, "a USB mouse of another vendor than " + MOUSE);
        OTHER_URI = EmulatedMachine.fact(OTHER, "uri");
    }

    /** How the descriptor of a fixture describes itself. */
    private static String described(String fixture) {
        return String.format("%s [vend:0x%x, prod:0x%x - %s]", EmulatedMachine.fact(fixture, "uri"),
                EmulatedMachine.number(fixture, "vendorID"), EmulatedMachine.number(fixture, "productID"),
                EmulatedMachine.fact(fixture, "product"));
    }

    @AfterEach
    void unplugEverything() {
        assertTrue(EmulatedMachine.unplugAll(), "devices still attached after the test");
    }

    @Test
    @Order(1)
    void devicesAttachedBeforeTheManagerAreListedButNotAnnounced() throws Exception {
        assertTrue(EmulatedMachine.plug(MOUSE));
        ZevozozuDeviceManager manager = ZevozozuDeviceManager.get();
        Notices notices = new Notices();
        manager.addDeviceUpdateListener(notices);
        try {
            assertEquals(List.of(MOUSE_URI), uris(manager.getDeviceList()));
            assertEquals(1, manager.size());

            assertTrue(EmulatedMachine.plug(OTHER));
            Notice added = notices.await(OTHER_URI, true);
            // The announced device is described as the list describes it.
            ZevozozuDeviceDescriptor listed = find(manager.getDeviceList(), OTHER_URI);
            assertEquals(listed.toString(), added.descriptor.toString());
            assertEquals(described(OTHER), added.descriptor.toString());
            // In the byte order of the URI texts (for the fixtures of today "...event10" before
            // "...event5").
            List<String> both = new ArrayList<>(List.of(OTHER_URI, MOUSE_URI));
            both.sort(DeviceManagerTest::byBytes);
            assertEquals(both, uris(manager.getDeviceList()));
            assertEquals(2, manager.size());
            // Arrivals come on the library's event thread, attached as a daemon.
            assertNotSame(Thread.currentThread(), added.thread);
            assertTrue(added.daemon);

            assertTrue(EmulatedMachine.unplug(OTHER));
            Notice removed = notices.await(OTHER_URI, false);
            assertEquals(listed, removed.descriptor);
            assertEquals(List.of(MOUSE_URI), uris(manager.getDeviceList()));
            // The mouse attached before registration was never announced.
            assertEquals(0, notices.count(MOUSE_URI, true));
        } finally {
            manager.removeDeviceUpdateListener(notices);
        }
    }

    @Test
    @Order(2)
    void motionReachesTheListenerOnADaemonReaderThreadThatEndsWithTheDevice() throws Exception {
        ZevozozuDeviceManager manager = ZevozozuDeviceManager.get();
        assertEquals(0, manager.getDeviceList().length);
        assertEquals(0, manager.size());

        BlockingQueue<Report> reports = new LinkedBlockingQueue<>();
        try (DisplayDevice display = new DisplayDevice("dummy:?ppi=100");
                ZevozozuDevice mouse = new ZevozozuDevice("any:?cpi=400");
                TransferFunction gain = new TransferFunction("constant:?cdgain=2", mouse, display)) {
            // On the reader thread: the report and the pixels the function makes of it.
            mouse.setMotionListener(
                    (time, dx, dy, buttons) ->
                            reports.add(new Report(time, dx, dy, buttons, gain.applyi(dx, dy, time))));
            assertFalse(mouse.isActive());
            assertTrue(EmulatedMachine.plug(MOUSE));
            await(mouse::isActive, "the any: device was never bound");
            assertEquals(MOUSE_URI + "?cpi=400", mouse.getURI());
            assertEquals(EmulatedMachine.number(MOUSE, "vendorID"), mouse.getVendorID());
            assertEquals(EmulatedMachine.number(MOUSE, "productID"), mouse.getProductID());
            assertEquals(EmulatedMachine.fact(MOUSE, "vendor"), mouse.getVendor());
            assertEquals(EmulatedMachine.fact(MOUSE, "product"), mouse.getProduct());

            long before = TimeStamp.getTimestamp();
            EmulatedMachine.move(MOUSE, 8, -4);
            Report report = reports.poll(PATIENCE_MS, TimeUnit.MILLISECONDS);
            long after = TimeStamp.getTimestamp();
            assertNotNull(report, "no report reached the listener");
            assertEquals(8, report.dx);
            assertEquals(-4, report.dy);
            assertEquals(0, report.buttons);
            assertTrue(before <= report.time && report.time <= after,
                    before + " <= " + report.time + " <= " + after);
            // 400 counts per inch onto 100 pixels per inch at a gain of 2: half a pixel a count.
            assertEquals(new Point(4, -2), report.pixels);
            assertNotSame(Thread.currentThread(), report.thread);
            assertTrue(report.daemon);

            // The reader thread ends with its device and leaves the virtual machine.
            assertTrue(EmulatedMachine.unplug(MOUSE));
            await(() -> !report.thread.isAlive(), "the reader thread is still attached");
            await(() -> !mouse.isActive(), "the device is still active");
            mouse.setMotionListener(null);
        }
    }

    @Test
    @Order(3)
    void exceptionsThrownByListenersArePrintedAndDeliveryGoesOn() throws Exception {
        ZevozozuDeviceManager manager = ZevozozuDeviceManager.get();
        DeviceUpdateListener failing =
                new DeviceUpdateListener() {
                    @Override
                    public void deviceAdded(ZevozozuDeviceDescriptor descriptor) {
                        throw new IllegalStateException("arrival listener fails");
                    }

                    @Override
                    public void deviceRemoved(ZevozozuDeviceDescriptor descriptor) {
                        throw new IllegalStateException("removal listener fails");
                    }
                };
        Notices notices = new Notices();
        manager.addDeviceUpdateListener(failing);
        manager.addDeviceUpdateListener(notices);
        BlockingQueue<Integer> moves = new LinkedBlockingQueue<>();
        PrintStream standardError = System.err;
        ByteArrayOutputStream printed = new ByteArrayOutputStream();
        System.setErr(new PrintStream(printed, true, StandardCharsets.UTF_8));
        try (ZevozozuDevice mouse =
                new ZevozozuDevice(
                        MOUSE_URI,
                        (time, dx, dy, buttons) -> {
                            moves.add(dx);
                            throw new IllegalArgumentException("motion listener fails at " + dx);
                        })) {
            assertTrue(EmulatedMachine.plug(MOUSE));
            // The listener after the failing one still hears of the arrival.
            notices.await(MOUSE_URI, true);
            await(mouse::isActive, "the device was never bound");
            EmulatedMachine.move(MOUSE, 1, 0);
            assertEquals(1, moves.poll(PATIENCE_MS, TimeUnit.MILLISECONDS));
            EmulatedMachine.move(MOUSE, 2, 0);
            assertEquals(2, moves.poll(PATIENCE_MS, TimeUnit.MILLISECONDS));
            assertTrue(EmulatedMachine.unplug(MOUSE));
            notices.await(MOUSE_URI, false);
            // Each exception is described once its Java method has returned.
            List<String> expected =
                    List.of("motion listener fails at 1", "motion listener fails at 2",
                            "arrival listener fails", "removal listener fails");
            await(() -> expected.stream().allMatch(printed.toString(StandardCharsets.UTF_8)::contains),
                    () -> "not all exceptions were described:\n" + printed.toString(StandardCharsets.UTF_8));
        } finally {
            System.setErr(standardError);
            manager.removeDeviceUpdateListener(failing);
            manager.removeDeviceUpdateListener(notices);
        }
    }

    @Test
    @Order(4)
    void registeringAnotherReceiverReleasesTheOneItReplaces() throws Exception {
        ZevozozuDeviceManager manager = ZevozozuDeviceManager.get();
        Notices managerNotices = new Notices();
        manager.addDeviceUpdateListener(managerNotices);
        Notices otherNotices = new Notices();
        ZevozozuDeviceManager other = new ZevozozuDeviceManager();
        other.addDeviceUpdateListener(otherNotices);
        other.setCallbacks();
        try {
            // The receiver is the one registered last.
            assertTrue(EmulatedMachine.plug(MOUSE));
            otherNotices.await(MOUSE_URI, true);
            assertEquals(0, managerNotices.count(MOUSE_URI, true));

            WeakReference<ZevozozuDeviceManager> otherReference = new WeakReference<>(other);
            other = null;
            manager.setCallbacks();
            // Only the library held it: once it lets go, the object can be collected.
            await(() -> {
                System.gc();
                return otherReference.get() == null;
            }, "the replaced receiver is still referenced");

            assertTrue(EmulatedMachine.unplug(MOUSE));
            managerNotices.await(MOUSE_URI, false);
            assertEquals(0, otherNotices.count(MOUSE_URI, false));
        } finally {
            manager.removeDeviceUpdateListener(managerNotices);
        }
    }

    @Test
    @Order(5)
    void readableDevicesAreNoneOfTheUnreadableOnes() throws Exception {
        ZevozozuDeviceManager manager = ZevozozuDeviceManager.get();
        assertTrue(EmulatedMachine.plug(MOUSE));
        assertEquals(List.of(MOUSE_URI), uris(manager.getDeviceList()));
        // The native side finds the descriptor constructor with a reason, and lists nothing.
        assertEquals(0, manager.getUnreadableDevices().length);
        assertEquals("", find(manager.getDeviceList(), MOUSE_URI).getReason());

        // What the list of unreadable devices holds: the reason beside the description.
        ZevozozuDeviceDescriptor unreadable =
                new ZevozozuDeviceDescriptor(MOUSE_URI, "Mouse", 0x1234, 0xab, "Permission denied");
        assertEquals("Permission denied", unreadable.getReason());
        assertEquals(MOUSE_URI + " [vend:0x1234, prod:0xab - Mouse] (unreadable: Permission denied)",
                unreadable.toString());
        assertEquals(find(manager.getDeviceList(), MOUSE_URI), unreadable);
    }

    // ---- Helpers ----

    /** The order of URI texts by their UTF-8 bytes, as the library sorts them. */
    private static int byBytes(String a, String b) {
        return Arrays.compareUnsigned(a.getBytes(StandardCharsets.UTF_8), b.getBytes(StandardCharsets.UTF_8));
    }

    private static List<String> uris(ZevozozuDeviceDescriptor[] list) {
        return Arrays.stream(list).map(ZevozozuDeviceDescriptor::getURI).collect(Collectors.toList());
    }

    private static ZevozozuDeviceDescriptor find(ZevozozuDeviceDescriptor[] list, String uri) {
        for (ZevozozuDeviceDescriptor descriptor : list) {
            if (descriptor.getURI().equals(uri)) return descriptor;
        }
        throw new AssertionError(uri + " is not listed");
    }

    private static void await(BooleanSupplier condition, String failure) throws InterruptedException {
        await(condition, () -> failure);
    }

    private static void await(BooleanSupplier condition, Supplier<String> failure)
            throws InterruptedException {
        long deadline = System.nanoTime() + TimeUnit.MILLISECONDS.toNanos(PATIENCE_MS);
        while (!condition.getAsBoolean()) {
            if (System.nanoTime() > deadline) throw new AssertionError(failure.get());
            Thread.sleep(5);
        }
    }

    /** One motion report, with the thread it came on. */
    private static final class Report {
        final long time;
        final int dx;
        final int dy;
        final int buttons;
        final Point pixels;
        final Thread thread = Thread.currentThread();
        final boolean daemon = thread.isDaemon();

        Report(long time, int dx, int dy, int buttons, Point pixels) {
            this.time = time;
            this.dx = dx;
            this.dy = dy;
            this.buttons = buttons;
            this.pixels = pixels;
        }
    }

    /** One arrival or removal notice, with the thread it came on. */
    private static final class Notice {
        final ZevozozuDeviceDescriptor descriptor;
        final boolean added;
        final Thread thread = Thread.currentThread();
        final boolean daemon = thread.isDaemon();

        Notice(ZevozozuDeviceDescriptor descriptor, boolean added) {
            this.descriptor = descriptor;
            this.added = added;
        }
    }

    /** Records the notices and waits for them. */
    private static final class Notices implements DeviceUpdateListener {
        private final List<Notice> log = new ArrayList<>();

        @Override
        public synchronized void deviceAdded(ZevozozuDeviceDescriptor descriptor) {
            log.add(new Notice(descriptor, true));
            notifyAll();
        }

        @Override
        public synchronized void deviceRemoved(ZevozozuDeviceDescriptor descriptor) {
            log.add(new Notice(descriptor, false));
            notifyAll();
        }

        synchronized long count(String uri, boolean added) {
            return log.stream().filter(n -> n.added == added && n.descriptor.getURI().equals(uri)).count();
        }

        synchronized Notice await(String uri, boolean added) throws InterruptedException {
            long deadline = System.nanoTime() + TimeUnit.MILLISECONDS.toNanos(PATIENCE_MS);
            for (;;) {
                for (Notice notice : log) {
                    if (notice.added == added && notice.descriptor.getURI().equals(uri)) return notice;
                }
                long left = TimeUnit.NANOSECONDS.toMillis(deadline - System.nanoTime());
                if (left <= 0) {
                    throw new AssertionError("no " + (added ? "arrival" : "removal") + " of " + uri);
                }
                wait(left);
            }
        }
    }
}
