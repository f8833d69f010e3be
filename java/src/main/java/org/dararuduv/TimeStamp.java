package org.dararuduv;

/**
 * The library's clock: time stamps are signed 64-bit counts of nanoseconds since
 * 1970-01-01T00:00:00Z (UTC), the unit of every report time and of {@link
 * TransferFunction#applyi(int, int, long)}.
 */
public final class TimeStamp {
    static {
        NativeLibrary.load();
    }

    /** The time stamp that stands for "not given". */
    public static final long UNDEFINED = Long.MIN_VALUE;

    private TimeStamp() {}

    /**
     * The current time, read from the system clock with microsecond precision. Any thread.
     *
     * @return nanoseconds since the epoch (a multiple of 1000)
     */
    public static native long getTimestamp();
}
