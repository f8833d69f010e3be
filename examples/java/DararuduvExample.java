import java.awt.Point;
import java.util.Arrays;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import org.dararuduv.DeviceUpdateListener;
import org.dararuduv.DisplayDevice;
import org.dararuduv.NativeLibrary;
import org.dararuduv.TransferFunction;
import org.dararuduv.ZevozozuDevice;
import org.dararuduv.ZevozozuDeviceDescriptor;
import org.dararuduv.ZevozozuDeviceManager;

/**
 * Lists the attached input devices, follows them as they are plugged in and out, and prints the
 * motion of one device turned into pixels by a transfer function.
 *
 * <p>Run it with {@code java -jar <prefix>/share/java/dararuduv-example.jar --help}.
 */
public final class DararuduvExample {
    private static final String USAGE =
            "usage: java -jar dararuduv-example.jar [--device URI] [--display URI] [--function URI]\n"
                    + "                                      [--wait MS] [--seconds N] [--list]\n"
                    + "\n"
                    + "Lists the attached input devices, then follows hot-plug ('+' arrivals, '-'\n"
                    + "removals) and prints every motion report of the device: time stamp (ns),\n"
                    + "counts, buttons, and the pixels from the transfer function's applyi.\n"
                    + "\n"
                    + "  --device URI    input device      (default 'any:', the first attached mouse)\n"
                    + "  --display URI   display           (default 'dummy:?ppi=110&bw=1920&bh=1080&hz=60';\n"
                    + "                                     'any:' for the X display of DISPLAY)\n"
                    + "  --function URI  transfer function (default 'sigmoid:')\n"
                    + "  --wait MS       time given to the device discovery before listing\n"
                    + "                  (default 500; then until the list holds still for 100 ms)\n"
                    + "  --seconds N     stop after N seconds (default: run until interrupted)\n"
                    + "  --list          list the attached devices and stop\n"
                    + "  --help          this text\n";

    private String device = "any:";
    private String display = "dummy:?ppi=110&bw=1920&bh=1080&hz=60";
    private String function = "sigmoid:";
    private long seconds = -1;
    private long waitMs = 500;
    private boolean listOnly;

    private DararuduvExample() {}

    /**
     * Runs the example.
     *
     * @param args the options (see --help)
     * @throws InterruptedException when the waiting main thread is interrupted
     */
    public static void main(String[] args) throws InterruptedException {
        DararuduvExample example = new DararuduvExample();
        example.parse(args);
        try {
            example.run();
        } catch (RuntimeException | UnsatisfiedLinkError e) {
            System.err.println("dararuduv-example: " + e.getMessage());
            System.exit(1);
        }
    }

    private void parse(String[] args) {
        for (int i = 0; i < args.length; ++i) {
            String arg = args[i];
            switch (arg) {
                case "--help":
                case "-h":
                    System.out.print(USAGE);
                    System.exit(0);
                    break;
                case "--list":
                    listOnly = true;
                    break;
                case "--device":
                case "--display":
                case "--function":
                case "--wait":
                case "--seconds":
                    if (i + 1 >= args.length) usageError("option '" + arg + "' needs a value");
                    set(arg, args[++i]);
                    break;
                default:
                    usageError("unknown option '" + arg + "'");
            }
        }
    }

    private void set(String option, String value) {
        switch (option) {
            case "--device":
                device = value;
                break;
            case "--display":
                display = value;
                break;
            case "--function":
                function = value;
                break;
            default:
                long number = 0;
                try {
                    number = Long.parseLong(value);
                } catch (NumberFormatException e) {
                    usageError(option + " needs a whole number, not '" + value + "'");
                }
                if (option.equals("--wait")) {
                    waitMs = number;
                } else {
                    seconds = number;
                }
        }
    }

    private static void usageError(String message) {
        System.err.print("dararuduv-example: " + message + "\n" + USAGE);
        System.exit(2);
    }

    /**
     * The device list once the discovery, which starts with the manager, has had its time: at
     * least --wait milliseconds, then until the list holds still for 100 ms (2 s more at most).
     */
    private ZevozozuDeviceDescriptor[] settle(ZevozozuDeviceManager manager)
            throws InterruptedException {
        long start = System.nanoTime();
        long latest = start + TimeUnit.MILLISECONDS.toNanos(waitMs + 2000);
        ZevozozuDeviceDescriptor[] list = manager.getDeviceList();
        long changed = start;
        for (;;) {
            Thread.sleep(20);
            long now = System.nanoTime();
            ZevozozuDeviceDescriptor[] next = manager.getDeviceList();
            if (!Arrays.equals(next, list)) {
                list = next;
                changed = now;
            }
            boolean waited = now - start >= TimeUnit.MILLISECONDS.toNanos(waitMs);
            boolean still = now - changed >= TimeUnit.MILLISECONDS.toNanos(100);
            if ((waited && still) || now >= latest) return list;
        }
    }

    private void run() throws InterruptedException {
        System.out.println("library: " + NativeLibrary.load());
        ZevozozuDeviceManager manager = ZevozozuDeviceManager.get();
        ZevozozuDeviceDescriptor[] attached = settle(manager);
        System.out.println(attached.length + " device(s) attached" + (attached.length > 0 ? ":" : ""));
        for (ZevozozuDeviceDescriptor descriptor : attached) {
            System.out.println("  " + descriptor);
        }
        if (listOnly) return;

        manager.addDeviceUpdateListener(
                new DeviceUpdateListener() {
                    @Override
                    public void deviceAdded(ZevozozuDeviceDescriptor descriptor) {
                        System.out.println("+ " + descriptor);
                    }

                    @Override
                    public void deviceRemoved(ZevozozuDeviceDescriptor descriptor) {
                        System.out.println("- " + descriptor);
                    }
                });

        try (DisplayDevice screen = new DisplayDevice(display);
                ZevozozuDevice mouse = new ZevozozuDevice(device);
                TransferFunction gain = new TransferFunction(function, mouse, screen)) {
            System.out.println("device:   " + mouse.getURI()
                    + (mouse.isActive() ? "" : " (waiting for a fitting device)"));
            System.out.println("display:  " + screen.getURI());
            System.out.println("function: " + gain.getURI());
            System.out.println("time dx dy buttons -> px py");
            mouse.setMotionListener(
                    (time, dx, dy, buttons) -> {
                        Point pixels = gain.applyi(dx, dy, time);
                        System.out.println(time + " " + dx + " " + dy + " " + buttons
                                + " -> " + pixels.x + " " + pixels.y);
                    });
            CountDownLatch never = new CountDownLatch(1);
            if (seconds < 0) {
                never.await();
            } else {
                never.await(seconds, TimeUnit.SECONDS);
            }
            mouse.setMotionListener(null);
        }
    }
}
