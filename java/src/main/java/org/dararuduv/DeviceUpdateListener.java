package org.dararuduv;

/**
 * Hears of input devices that are attached and removed, through {@link
 * ZevozozuDeviceManager#addDeviceUpdateListener(DeviceUpdateListener)}.
 *
 * <p>The notices arrive on threads of the library, never on a thread of the program: arrivals
 * on the library's event thread, removals on the reader thread of the leaving device. A listener
 * that shares state with other threads synchronises itself. An exception thrown by a listener is
 * printed and the notices go on.
 */
public interface DeviceUpdateListener {
    /**
     * A device was attached.
     *
     * @param descriptor the device, described as {@link
     *     ZevozozuDeviceManager#getDeviceList()} describes it
     */
    void deviceAdded(ZevozozuDeviceDescriptor descriptor);

    /**
     * A device was removed.
     *
     * @param descriptor the device, as it was described when it was attached
     */
    void deviceRemoved(ZevozozuDeviceDescriptor descriptor);
}
