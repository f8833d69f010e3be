package org.dararuduv;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.Point;
import java.awt.geom.Point2D;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class TransferFunctionTest {
    private ZevozozuDevice mouse;
    private DisplayDevice display;

    @BeforeEach
    void open() {
        // 400 counts per inch onto 100 pixels per inch: a gain of 1 turns 4 counts into 1 pixel.
        mouse = new ZevozozuDevice("dummy:?cpi=400");
        display = new DisplayDevice("dummy:?ppi=100");
    }

    @AfterEach
    void close() {
        mouse.close();
        display.close();
    }

    @ParameterizedTest
    @CsvSource({
        // gain, dx,  dy,  whole pixels,  fractional pixels
        "1,      0,   0,   0,   0,        0.0,   0.0",
        "1,      8,   -4,  2,   -1,       2.0,   -1.0",
        "2,      3,   5,   1,   2,        1.5,   2.5",
        "4,      -7,  1,   -7,  1,        -7.0,  1.0",
    })
    void constantGainReturnsPointsInPixels(
            float gain, int dx, int dy, int px, int py, double fx, double fy) {
        try (TransferFunction function =
                new TransferFunction("constant:?cdgain=" + gain, mouse, display)) {
            Point whole = function.applyi(dx, dy, TimeStamp.getTimestamp());
            assertEquals(new Point(px, py), whole);
            Point2D.Double fractional = function.applyd(dx, dy, TimeStamp.getTimestamp());
            assertEquals(new Point2D.Double(fx, fy), fractional);
        }
    }

    @Test
    void remaindersAreCarriedUntilClearState() {
        try (TransferFunction function = new TransferFunction("constant:?cdgain=1", mouse, display)) {
            // 3 counts are 0.75 pixels: the fraction builds up from call to call.
            assertEquals(new Point(0, 0), function.applyi(3, 3));
            assertEquals(new Point(1, 1), function.applyi(3, 3));
            function.clearState();
            assertEquals(new Point(0, 0), function.applyi(3, 3));
        }
    }

    @Test
    void functionsDescribeThemselves() {
        try (TransferFunction function = new TransferFunction("constant:?cdgain=2", mouse, display)) {
            assertEquals("constant:?cdgain=2", function.getURI());
            assertEquals("TransferFunction[constant:?cdgain=2]", function.toString());
        }
    }

    @Test
    void unsupportedAndEmptyURIsAreIllegalArguments() {
        IllegalArgumentException unsupported =
                assertThrows(IllegalArgumentException.class,
                        () -> new TransferFunction("gain:?x=1", mouse, display));
        assertEquals("Unsupported function: gain:?x=1", unsupported.getMessage());
        // A failed construction leaves the devices free to close.
        assertEquals(0, mouse.lifetime.users());
        assertEquals(0, display.lifetime.users());
    }

    @Test
    void otherFailuresAreRuntimeExceptionsWithTheLibrarysMessage() {
        RuntimeException error =
                assertThrows(RuntimeException.class,
                        () -> new TransferFunction("composition:no-such-chain.txt", mouse, display));
        assertFalse(error instanceof IllegalArgumentException);
        assertEquals("Composition: unable to open file no-such-chain.txt", error.getMessage());
    }

    @Test
    void textGoesToTheLibraryAsUTF8(@TempDir Path directory) throws IOException {
        // A character beyond the 16-bit range, and one beyond ASCII, in the name of a chain
        // file: the library opens the file only when it is given the name's UTF-8 bytes.
        Path chain = directory.resolve("chain-\uD83D\uDE00-\u00FC.txt");
        Files.write(chain, List.of("constant:?cdgain=2"), StandardCharsets.UTF_8);
        try (TransferFunction function =
                new TransferFunction("composition:" + chain, mouse, display)) {
            assertEquals(new Point(4, 0), function.applyi(8, 0));
        }
    }

    @ParameterizedTest
    @CsvSource({
        // bytes of a chain file's line (hexadecimal),   the function named in the message
        "'6e c3 b6 70 65 3a 78',                          'n\u00F6pe:x'",
        // A stray continuation byte and a truncated sequence are not UTF-8.
        "'6e ff 70 65 e2 82 3a 78',                       'n\uFFFDpe\uFFFD\uFFFD:x'",
    })
    void textFromTheLibraryIsDecodedAsUTF8(String hex, String named, @TempDir Path directory)
            throws IOException {
        String[] digits = hex.split(" ");
        byte[] line = new byte[digits.length + 1];
        for (int i = 0; i < digits.length; ++i) line[i] = (byte) Integer.parseInt(digits[i], 16);
        line[digits.length] = '\n';
        Path chain = directory.resolve("chain.txt");
        Files.write(chain, line);
        IllegalArgumentException error =
                assertThrows(IllegalArgumentException.class,
                        () -> new TransferFunction("composition:" + chain, mouse, display));
        assertEquals("Unsupported function: " + named, error.getMessage());
    }

    @Test
    void anUnpairedSurrogateReachesTheLibraryAsAReplacementCharacter() {
        IllegalArgumentException error =
                assertThrows(IllegalArgumentException.class,
                        () -> new TransferFunction("n\uD800pe:x", mouse, display));
        assertEquals("Unsupported function: n\uFFFDpe:x", error.getMessage());
    }

    @Test
    void devicesMustBeGivenAndOpen() {
        assertThrows(NullPointerException.class, () -> new TransferFunction("constant:", null, display));
        assertThrows(NullPointerException.class, () -> new TransferFunction("constant:", mouse, null));
        ZevozozuDevice closed = new ZevozozuDevice("dummy:");
        closed.close();
        IllegalStateException error =
                assertThrows(IllegalStateException.class,
                        () -> new TransferFunction("constant:", closed, display));
        assertTrue(error.getMessage().startsWith("ZevozozuDevice: no native object"));
    }

    @Test
    void devicesInUseRefuseToCloseUntilTheFunctionIsClosed() {
        TransferFunction function = new TransferFunction("constant:", mouse, display);
        assertThrows(IllegalStateException.class, mouse::close);
        assertThrows(IllegalStateException.class, display::close);
        assertFalse(mouse.isClosed());
        assertEquals(new Point(1, 0), function.applyi(1, 0));
        function.close();
        function.close();
        assertThrows(IllegalStateException.class, () -> function.applyi(1, 1));
        assertThrows(IllegalStateException.class, () -> function.applyd(1, 1));
        assertThrows(IllegalStateException.class, function::clearState);
        assertThrows(IllegalStateException.class, function::getURI);
        mouse.close();
        assertTrue(mouse.isClosed());
    }
}
