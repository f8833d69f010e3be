package org.dararuduv;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTimeoutPreemptively;

import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;

/**
 * A replay: URI opens like any device URI and delivers the recording's reports to the motion
 * listener: the hand-written recording of tests/fixtures/recordings, ten frames 8 ms apart.
 */
class ReplayDeviceTest {
    private static String recording(String name) {
        return System.getProperty("dararuduv.test.recordings") + "/" + name;
    }

    @Test
    void aReplayDeliversTheRecordedReports() {
        List<long[]> reports = new ArrayList<>();
        // The playback starts when the device is made: the listener is given with it, so that
        // it hears the first report.
        MotionListener listener = (time, dx, dy, buttons) -> {
            synchronized (reports) {
                reports.add(new long[] {time, dx, dy, buttons});
            }
        };
        try (ZevozozuDevice device = new ZevozozuDevice(
                 "replay:" + recording("mouse-10-frames.yml") + "?speed=0", listener)) {
            assertEquals(800, device.getResolution());
            assertTimeoutPreemptively(Duration.ofSeconds(10), () -> {
                while (device.isActive()) Thread.sleep(1);
            });
        }
        assertEquals(10, reports.size());
        for (int i = 0; i < 10; ++i) {
            long[] r = reports.get(i);
            assertEquals(i + 1, r[1], "dx of frame " + i);
            assertEquals(-i, r[2], "dy of frame " + i);
            assertEquals(i >= 3 && i <= 6 ? 1 : 0, r[3], "buttons of frame " + i);
            if (i > 0) assertEquals(8_000_000L, r[0] - reports.get(i - 1)[0], "interval " + i);
        }
    }

    @Test
    void aMissingRecordingIsRefused() {
        assertThrows(RuntimeException.class,
                     () -> new ZevozozuDevice("replay:" + recording("no-such-file.yml")));
    }
}
