package org.dararuduv;

import java.util.List;
import java.util.Objects;
import java.util.concurrent.CopyOnWriteArrayList;

/**
 * The input devices attached to the machine, and notices of the devices that arrive and leave.
 *
 * <p>There is one manager per process, {@link #get()}: the library keeps one device manager,
 * which tells its notices to one Java object. Its first use starts the library's device
 * discovery (on Linux, udev and one event thread). Devices attached before {@link #get()} was
 * first called are listed but not announced; those attached later are announced to every
 * listener registered at that moment.
 */
public final class ZevozozuDeviceManager {
    static {
        NativeLibrary.load();
    }

    private static ZevozozuDeviceManager instance;

    private final List<DeviceUpdateListener> listeners = new CopyOnWriteArrayList<>();

    /** A manager object that hears nothing until {@link #setCallbacks()} is called on it. */
    ZevozozuDeviceManager() {}

    /**
     * The process's manager; the first call starts device discovery and registers the manager
     * for the library's notices. Any thread.
     *
     * @return the manager
     * @throws RuntimeException when the library's device manager cannot start (with its message)
     */
    public static synchronized ZevozozuDeviceManager get() {
        if (instance == null) {
            ZevozozuDeviceManager manager = new ZevozozuDeviceManager();
            manager.setCallbacks();
            instance = manager;
        }
        return instance;
    }

    /**
     * Makes this object the receiver of the library's notices, in place of the one registered
     * before; the library then holds a reference to it.
     */
    native void setCallbacks();

    /**
     * The attached devices, in the order of their URI texts. Any thread.
     *
     * @return a new array, empty when no device is attached
     */
    public native ZevozozuDeviceDescriptor[] getDeviceList();

    /**
     * The devices found but not attached because they cannot be used (on Linux: their node
     * could not be opened, for want of permission, say), each with its {@link
     * ZevozozuDeviceDescriptor#getReason() reason}, in the order of their URI texts. They are
     * neither listed by {@link #getDeviceList()} nor counted by {@link #size()}, never announced
     * to listeners and never taken by a {@link ZevozozuDevice}; the library tries again when the
     * system reports a change of the device, and attaches it once it can be read. Any thread.
     *
     * @return a new array, empty when every device found is attached
     */
    public native ZevozozuDeviceDescriptor[] getUnreadableDevices();

    /**
     * The number of attached devices. Any thread.
     *
     * @return the count
     */
    public native int size();

    /**
     * Registers a listener for the devices attached and removed from now on (see {@link
     * DeviceUpdateListener} for the threads it runs on). A listener registered twice hears every
     * notice twice. Any thread.
     *
     * @param listener the listener
     * @throws NullPointerException when listener is null
     */
    public void addDeviceUpdateListener(DeviceUpdateListener listener) {
        listeners.add(Objects.requireNonNull(listener, "listener"));
    }

    /**
     * Removes one registration of a listener; nothing happens when it is not registered. A
     * notice being delivered may still reach it. Any thread.
     *
     * @param listener the listener
     */
    public void removeDeviceUpdateListener(DeviceUpdateListener listener) {
        listeners.remove(listener);
    }

    /** Called by the native side when a device is attached. */
    private void deviceAdded(ZevozozuDeviceDescriptor descriptor) {
        tell(descriptor, true);
    }

    /** Called by the native side when a device is removed. */
    private void deviceRemoved(ZevozozuDeviceDescriptor descriptor) {
        tell(descriptor, false);
    }

    /**
     * Tells every listener, even when one of them throws; the first exception is thrown again
     * afterwards (with the later ones suppressed), for the native side to print.
     */
    private void tell(ZevozozuDeviceDescriptor descriptor, boolean added) {
        RuntimeException failure = null;
        for (DeviceUpdateListener listener : listeners) {
            try {
                if (added) {
                    listener.deviceAdded(descriptor);
                } else {
                    listener.deviceRemoved(descriptor);
                }
            } catch (RuntimeException e) {
                if (failure == null) {
                    failure = e;
                } else {
                    failure.addSuppressed(e);
                }
            }
        }
        if (failure != null) throw failure;
    }
}
