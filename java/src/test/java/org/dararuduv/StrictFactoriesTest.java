package org.dararuduv;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * The strict factories refuse what the constructors only warn about, with the library's
 * message; problem-free URIs give the same objects as the constructors.
 */
class StrictFactoriesTest {
    @ParameterizedTest
    @CsvSource(
            delimiter = '|',
            value = {
                "dummy:?cpu=800 | dummy: unknown key 'cpu' (did you mean 'cpi'?)",
                "dummy:?hz=fast | dummy: key 'hz' = 'fast' is not an int (decimal, 0x hexadecimal"
                        + " or 0 octal)",
            })
    void devicesWithProblemsAreRefused(String uri, String message) {
        IllegalArgumentException refused =
                assertThrows(IllegalArgumentException.class, () -> ZevozozuDevice.strict(uri));
        assertEquals(message, refused.getMessage());
        // The constructor goes on with the defaults.
        try (ZevozozuDevice lenient = new ZevozozuDevice(uri)) {
            assertEquals(400.0, lenient.getResolution());
        }
    }

    @Test
    void displaysWithProblemsAreRefused() {
        IllegalArgumentException refused =
                assertThrows(
                        IllegalArgumentException.class, () -> DisplayDevice.strict("dummy:?ppi=abc"));
        assertEquals("dummy: key 'ppi' = 'abc' is not a double", refused.getMessage());
        try (DisplayDevice display = DisplayDevice.strict("dummy:?ppi=110")) {
            assertEquals(110.0, display.getResolution());
        }
    }

    @ParameterizedTest
    @CsvSource(
            delimiter = '|',
            value = {
                "sigmoid:?gmn=1 | dummy:?ppi=110 | sigmoid: unknown key 'gmn' (did you mean"
                        + " 'gmin'?)",
                "windows:?slider=9 | dummy:?ppi=110 | windows: key 'slider' = '9' is outside -5 ..."
                        + " 5",
                "constant: | dummy: | display 'dummy:?hz=0': resolution NaN ppi is not finite and"
                        + " above 0 (set ppi, or bw, bh, w and h)",
                "interp:/nonexistent | dummy:?ppi=110 | interp: no usable table in '/nonexistent':"
                        + " cannot read /nonexistent/config.dict",
            })
    void functionsWithProblemsAreRefused(String uri, String displayURI, String message) {
        try (ZevozozuDevice mouse = new ZevozozuDevice("dummy:?cpi=400");
                DisplayDevice display = new DisplayDevice(displayURI)) {
            IllegalArgumentException refused =
                    assertThrows(
                            IllegalArgumentException.class,
                            () -> TransferFunction.strict(uri, mouse, display));
            assertEquals(message, refused.getMessage());
            // A refused function holds neither device: both close.
        }
    }

    @Test
    void aStrictFunctionWorksAsTheConstructorsOne() {
        try (ZevozozuDevice mouse = ZevozozuDevice.strict("dummy:?cpi=400");
                DisplayDevice display = DisplayDevice.strict("dummy:?ppi=100");
                TransferFunction function =
                        TransferFunction.strict("constant:?cdgain=2", mouse, display)) {
            assertEquals(new java.awt.Point(4, -2), function.applyi(8, -4, 0));
            assertThrows(
                    NullPointerException.class, () -> TransferFunction.strict("constant:", null, display));
        }
    }
}
