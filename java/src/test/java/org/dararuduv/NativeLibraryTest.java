package org.dararuduv;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

class NativeLibraryTest {
    private static final Path JAR_DIR = Paths.get("/opt/app/share/java");
    private static final String RELATIVE = "../../lib/dararuduv.so.1";
    private static final String BUILD = "/src/build/lib/dararuduv.so.1";
    private static final String LIBRARY_PATH = "/a" + File.pathSeparator + File.pathSeparator + "/b/";

    static Stream<Arguments> searchOrders() {
        return Stream.of(
                // A named file is the only place looked at; the property before the variable.
                Arguments.of("/x/d.so.1", "/y/d.so.1", JAR_DIR, LIBRARY_PATH, List.of("/x/d.so.1")),
                Arguments.of(null, "/y/d.so.1", JAR_DIR, LIBRARY_PATH, List.of("/y/d.so.1")),
                Arguments.of("", "/y/d.so.1", JAR_DIR, LIBRARY_PATH, List.of("/y/d.so.1")),
                // Otherwise: installed layout, build tree, then java.library.path (empty
                // entries skipped).
                Arguments.of(null, "", JAR_DIR, LIBRARY_PATH,
                        List.of("/opt/app/lib/dararuduv.so.1", BUILD, "/a/dararuduv.so.1",
                                "/b/dararuduv.so.1")),
                Arguments.of(null, null, null, null, List.of(BUILD)),
                // The same place is looked at once.
                Arguments.of(null, null, Paths.get("/src/build/share/java"), "/src/build/lib",
                        List.of(BUILD)));
    }

    @ParameterizedTest
    @MethodSource("searchOrders")
    void candidatesComeInTheDocumentedOrder(
            String property, String environment, Path jarDir, String libraryPath, List<String> expected) {
        List<String> found =
                NativeLibrary.candidates(property, environment, jarDir, RELATIVE, BUILD, libraryPath)
                        .stream()
                        .map(Path::toString)
                        .collect(Collectors.toList());
        assertEquals(expected, found);
    }

    @Test
    void theErrorListsEveryPlaceAndTheWayOut() {
        List<Path> places = Arrays.asList(Paths.get("/p/one.so.1"), Paths.get("/p/two.so.1"));
        String message = NativeLibrary.notFoundMessage(places);
        assertTrue(message.startsWith("cannot find the native library dararuduv.so.1"), message);
        assertTrue(message.contains("\n  /p/one.so.1\n  /p/two.so.1\n"), message);
        assertTrue(message.contains(NativeLibrary.PROPERTY), message);
        assertTrue(message.contains(NativeLibrary.ENVIRONMENT), message);
        assertTrue(NativeLibrary.notFoundMessage(Collections.emptyList()).contains("no place"));
    }

    @Test
    void theLibraryInUseIsTheOneBesideTheJar() throws Exception {
        // Loaded by the first class with native methods; these tests run from the build tree,
        // whose share/java/dararuduv.jar has ../../lib beside it, as an installed jar has.
        Path loaded = NativeLibrary.load();
        assertEquals(loaded, NativeLibrary.location());
        assertTrue(Files.isRegularFile(loaded));
        Path jar = Paths.get(NativeLibrary.class.getProtectionDomain().getCodeSource().getLocation().toURI());
        assertEquals(jar.getParent().resolve(LibraryLayout.INSTALLED_RELATIVE).normalize(), loaded);
    }
}
