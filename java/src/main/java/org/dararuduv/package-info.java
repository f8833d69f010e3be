/**
 * Java access to the dararuduv library: raw pointer input, displays and transfer functions.
 *
 * <p>A program opens a {@link org.dararuduv.ZevozozuDevice} (a mouse or touchpad) and a {@link
 * org.dararuduv.DisplayDevice} from URIs, makes a {@link org.dararuduv.TransferFunction} for
 * the two, and converts every motion report that its {@link org.dararuduv.MotionListener}
 * receives into pixels:
 *
 * <pre>{@code
 * try (DisplayDevice display = new DisplayDevice("dummy:?ppi=110");
 *      ZevozozuDevice mouse = new ZevozozuDevice("any:");
 *      TransferFunction gain = new TransferFunction("sigmoid:", mouse, display)) {
 *     mouse.setMotionListener((time, dx, dy, buttons) -> {
 *         java.awt.Point pixels = gain.applyi(dx, dy, time);
 *         // move the pointer by pixels
 *     });
 *     ZevozozuDevice.idle(10000);
 *     mouse.setMotionListener(null);
 * }
 * }</pre>
 *
 * <p>Objects are closed in the reverse order of their making, as above: a device or display
 * refuses to close while a function made with it is open.
 *
 * <p>{@link org.dararuduv.ZevozozuDeviceManager} lists the attached devices and tells of devices
 * that arrive and leave. The classes load the native library {@code dararuduv.so.1} themselves
 * (see {@link org.dararuduv.NativeLibrary}).
 */
package org.dararuduv;
