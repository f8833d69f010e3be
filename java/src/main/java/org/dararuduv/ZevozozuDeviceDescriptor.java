package org.dararuduv;

import java.util.Objects;

/**
 * The description of one input device: its URI (on Linux {@code input:/dev/input/event5},
 * say), product name and vendor and product identifiers, and for a device that was found but
 * cannot be used ({@link ZevozozuDeviceManager#getUnreadableDevices()}) the reason. Two
 * descriptors with the same URI text describe the same device. Immutable.
 */
public final class ZevozozuDeviceDescriptor {
    private final String uri;
    private final String product;
    private final int vendorID;
    private final int productID;
    private final String reason;

    /**
     * Describes a device (the native side makes descriptors with this constructor).
     *
     * @param uri the device's URI text
     * @param product the product name, "???" when unknown
     * @param vendorID the vendor identifier, 0 when unknown
     * @param productID the product identifier, 0 when unknown
     */
    public ZevozozuDeviceDescriptor(String uri, String product, int vendorID, int productID) {
        this(uri, product, vendorID, productID, "");
    }

    /**
     * Describes a device that was found but cannot be used (the native side makes the
     * descriptors of {@link ZevozozuDeviceManager#getUnreadableDevices()} with this
     * constructor).
     *
     * @param uri the device's URI text
     * @param product the product name, "???" when unknown
     * @param vendorID the vendor identifier, 0 when unknown
     * @param productID the product identifier, 0 when unknown
     * @param reason why it cannot be used, such as "Permission denied"
     */
    public ZevozozuDeviceDescriptor(
            String uri, String product, int vendorID, int productID, String reason) {
        this.uri = Objects.requireNonNull(uri, "uri");
        this.product = Objects.requireNonNull(product, "product");
        this.vendorID = vendorID;
        this.productID = productID;
        this.reason = Objects.requireNonNull(reason, "reason");
    }

    /**
     * The device's URI; a {@link ZevozozuDevice} made from it reads this device.
     *
     * @return the URI text
     */
    public String getURI() {
        return uri;
    }

    /**
     * The product name.
     *
     * @return the name, "???" when unknown
     */
    public String getProduct() {
        return product;
    }

    /**
     * The vendor identifier.
     *
     * @return the identifier, 0 when unknown
     */
    public int getVendorID() {
        return vendorID;
    }

    /**
     * The product identifier.
     *
     * @return the identifier, 0 when unknown
     */
    public int getProductID() {
        return productID;
    }

    /**
     * Why the device cannot be used, in words for people ("Permission denied": the system's
     * text for the error).
     *
     * @return the reason, "" for a device that is attached
     */
    public String getReason() {
        return reason;
    }

    /**
     * Whether another object describes the same device (the same URI text).
     *
     * @param other the other object
     * @return true for a descriptor with the same URI text
     */
    @Override
    public boolean equals(Object other) {
        return other instanceof ZevozozuDeviceDescriptor
                && uri.equals(((ZevozozuDeviceDescriptor) other).uri);
    }

    /**
     * A hash of the URI text.
     *
     * @return the hash code
     */
    @Override
    public int hashCode() {
        return uri.hashCode();
    }

    /**
     * The URI with the identifiers in hexadecimal and the product name, such as {@code
     * input:/dev/input/event5 [vend:0x1234, prod:0xab - Mouse]}, followed for a device that
     * cannot be used by its reason: {@code (unreadable: Permission denied)}.
     *
     * @return a description
     */
    @Override
    public String toString() {
        return uri
                + " [vend:0x"
                + Integer.toHexString(vendorID)
                + ", prod:0x"
                + Integer.toHexString(productID)
                + " - "
                + product
                + "]"
                + (reason.isEmpty() ? "" : " (unreadable: " + reason + ")");
    }
}
