package org.dararuduv;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.Dimension;
import java.awt.Rectangle;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class DisplayDeviceTest {
    @Test
    void dummyDisplayReportsItsURISettings() {
        try (DisplayDevice display =
                new DisplayDevice("dummy:?bx=10&by=20&bw=1920&bh=1080&w=520&h=290&hz=75")) {
            assertEquals(new Rectangle(10, 20, 1920, 1080), display.getBounds());
            assertEquals(new Dimension(520, 290), display.getSize());
            assertEquals(75.0, display.getRefreshRate());
            // Diagonal pixels over diagonal inches.
            double inches = Math.hypot(520, 290) / 25.4;
            assertEquals(Math.hypot(1920, 1080) / inches, display.getResolution(), 1e-3);
            assertEquals("dummy:?hz=75&bx=10&by=20&bw=1920&bh=1080&w=520&h=290", display.getURI());
        }
    }

    @Test
    void fixedResolutionWinsAndTheURILoadsBack() {
        try (DisplayDevice display = new DisplayDevice("dummy:?ppi=110&bw=1920&bh=1080&hz=60")) {
            assertEquals(110.0, display.getResolution());
            assertEquals(new Rectangle(0, 0, 1920, 1080), display.getBounds());
            try (DisplayDevice again = new DisplayDevice(display.getURI())) {
                assertEquals(display.getURI(), again.getURI());
                assertEquals(display.getBounds(), again.getBounds());
            }
        }
    }

    @Test
    void fractionalBoundsAndSizesAreRoundedOutwards() {
        try (DisplayDevice display = new DisplayDevice("dummy:?bx=0.5&bw=10.25&bh=3&w=10.5&h=4.2")) {
            // Rectangle.setRect encloses [0.5, 10.75] x [0, 3]; Dimension.setSize rounds up.
            assertEquals(new Rectangle(0, 0, 11, 3), display.getBounds());
            assertEquals(new Dimension(11, 5), display.getSize());
        }
    }

    @ParameterizedTest
    @CsvSource({"nosuchscheme:?ppi=100", "DUMMY:"})
    void unsupportedSchemesAreIllegalArguments(String uri) {
        IllegalArgumentException error =
                assertThrows(IllegalArgumentException.class, () -> new DisplayDevice(uri));
        assertEquals("Unsupported display device: \"" + uri + "\"", error.getMessage());
    }

    @Test
    void aClosedDisplayRefusesEveryCallAndClosesOnce() {
        DisplayDevice display = new DisplayDevice("dummy:?ppi=96");
        display.close();
        display.close();
        assertTrue(display.isClosed());
        assertEquals("DisplayDevice[closed]", display.toString());
        IllegalStateException error = assertThrows(IllegalStateException.class, display::getBounds);
        assertTrue(error.getMessage().startsWith("DisplayDevice: no native object"), error.getMessage());
        assertThrows(IllegalStateException.class, display::getSize);
        assertThrows(IllegalStateException.class, display::getResolution);
        assertThrows(IllegalStateException.class, display::getRefreshRate);
        assertThrows(IllegalStateException.class, display::getURI);
        assertThrows(IllegalStateException.class, () -> display.setDebugLevel(1));
    }
}
