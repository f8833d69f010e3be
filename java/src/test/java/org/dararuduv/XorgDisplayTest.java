package org.dararuduv;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.Dimension;
import java.awt.Rectangle;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

/** The X display from Java, on a private Xvfb server with one 1920 x 1080 screen (DISPLAY). */
@Tag("xvfb")
class XorgDisplayTest {
    @Test
    void theDefaultDisplayIsTheXScreen() {
        try (DisplayDevice display = new DisplayDevice("any:")) {
            assertEquals(new Rectangle(0, 0, 1920, 1080), display.getBounds());
            Dimension size = display.getSize();
            assertTrue(size.width > 0 && size.height > 0, size.toString());
            // Xvfb's own screen modes carry no refresh rate.
            assertEquals(0.0, display.getRefreshRate());
            assertTrue(display.getResolution() > 0);
            assertTrue(display.getURI().startsWith("xorgdisplay:"), display.getURI());
        }
    }

    @Test
    void aDisplayThatNoServerAnswersIsARuntimeException() {
        RuntimeException error =
                assertThrows(RuntimeException.class, () -> new DisplayDevice("xorgdisplay::9999"));
        assertEquals("xorgDisplayDevice: can't open display", error.getMessage());
    }
}
