package org.dararuduv;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.List;
import java.util.function.Consumer;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class ZevozozuDeviceTest {
    @ParameterizedTest
    @CsvSource({
        // uri,                      cpi,  hz,   described as
        "'dummy:',                   400,  125,  'dummy:'",
        "'dummy:?cpi=800&hz=1000',   800,  1000, 'dummy:?hz=1000&cpi=800'",
        "'dummy:?dpi=1600',          1600, 125,  'dummy:?cpi=1600'",
        "'dummy:?hz=0x1f4',          400,  500,  'dummy:?hz=500'",
    })
    void dummyDeviceReportsItsURISettings(String uri, double cpi, double hz, String described) {
        try (ZevozozuDevice device = new ZevozozuDevice(uri)) {
            assertEquals(cpi, device.getResolution());
            assertEquals(hz, device.getUpdateFrequency());
            assertEquals(described, device.getURI());
            assertTrue(device.isActive());
            assertEquals(0, device.getVendorID());
            assertEquals(0, device.getProductID());
            assertEquals("???", device.getVendor());
            assertEquals("???", device.getProduct());
        }
    }

    @Test
    void unsupportedSchemeIsAnIllegalArgumentWithTheLibrarysMessage() {
        IllegalArgumentException error =
                assertThrows(IllegalArgumentException.class, () -> new ZevozozuDevice("mouse:?x=1"));
        assertEquals("Unsupported zevozozu device: \"mouse:?x=1\"", error.getMessage());
    }

    @Test
    void aClosedDeviceRefusesEveryCallAndClosesOnce() {
        ZevozozuDevice device = new ZevozozuDevice("dummy:?cpi=800");
        device.close();
        device.close();
        assertTrue(device.isClosed());
        assertEquals("ZevozozuDevice[closed]", device.toString());
        List<Consumer<ZevozozuDevice>> calls =
                List.of(
                        ZevozozuDevice::getResolution,
                        ZevozozuDevice::getUpdateFrequency,
                        ZevozozuDevice::isActive,
                        ZevozozuDevice::getVendorID,
                        ZevozozuDevice::getProductID,
                        ZevozozuDevice::getVendor,
                        ZevozozuDevice::getProduct,
                        ZevozozuDevice::getURI,
                        d -> d.setDebugLevel(1));
        for (Consumer<ZevozozuDevice> call : calls) {
            IllegalStateException error =
                    assertThrows(IllegalStateException.class, () -> call.accept(device));
            assertTrue(error.getMessage().startsWith("ZevozozuDevice: no native object"),
                    error.getMessage());
        }
    }

    @Test
    void listenerCanBeReplacedAndRemoved() {
        try (ZevozozuDevice device = new ZevozozuDevice("dummy:")) {
            assertNull(device.getMotionListener());
            MotionListener listener = (time, dx, dy, buttons) -> {};
            device.setMotionListener(listener);
            assertSame(listener, device.getMotionListener());
            device.setMotionListener(null);
            assertNull(device.getMotionListener());
        }
    }

    @Test
    void idleSleepsTheCallingThread() {
        long start = System.nanoTime();
        ZevozozuDevice.idle(30);
        assertTrue(System.nanoTime() - start >= 30_000_000L);
        start = System.nanoTime();
        ZevozozuDevice.idle(-5);
        assertFalse(System.nanoTime() - start >= 1_000_000_000L);
    }
}
