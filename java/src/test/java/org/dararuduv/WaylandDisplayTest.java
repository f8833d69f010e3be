package org.dararuduv;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.Rectangle;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

/**
 * The Wayland display from Java, on a private headless weston (WAYLAND_DISPLAY) without an X
 * display. The values themselves are checked against wayland-info by the C++ tests; these check
 * that the binding reaches the same display and passes its keys and errors through.
 */
@Tag("wayland")
class WaylandDisplayTest {
    private static final String SOCKET = System.getenv("WAYLAND_DISPLAY");

    @Test
    void anyIsTheWaylandDisplayWithoutX() {
        try (DisplayDevice any = new DisplayDevice("any:");
                DisplayDevice first = new DisplayDevice("wayland:?output=0")) {
            assertEquals("wayland:" + SOCKET, any.getURI());
            Rectangle bounds = any.getBounds();
            assertTrue(bounds.width > 0 && bounds.height > 0, bounds.toString());
            assertEquals(bounds, first.getBounds());
            assertEquals(any.getRefreshRate(), first.getRefreshRate());
        }
    }

    @Test
    void theKeysReachTheDisplay() {
        try (DisplayDevice display = new DisplayDevice("wayland:" + SOCKET + "?ppi=120")) {
            assertEquals(120.0, display.getResolution());
            assertEquals("wayland:" + SOCKET + "?ppi=120", display.getURI());
        }
        RuntimeException error =
                assertThrows(
                        RuntimeException.class,
                        () -> new DisplayDevice("wayland:?output=nowhere"));
        assertTrue(
                error.getMessage()
                        .startsWith(
                                "waylandDisplayDevice: wayland display '"
                                        + SOCKET
                                        + "' has no output 'nowhere' (outputs: "),
                error.getMessage());
    }
}
