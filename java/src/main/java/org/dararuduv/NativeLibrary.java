package org.dararuduv;

import java.io.File;
import java.net.URISyntaxException;
import java.nio.file.FileSystemNotFoundException;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.security.CodeSource;
import java.util.ArrayList;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Set;

/**
 * Loads the native library {@code dararuduv.so.1} that carries the native methods of this
 * package. Every class of the package with native methods loads it before its first use, so a
 * program never needs to call {@link #load()} itself.
 *
 * <p>{@code System.loadLibrary} cannot be used: it looks for a file named with a "lib" prefix,
 * which {@code dararuduv.so.1} does not have. The library is loaded with {@code System.load} from
 * the first of these places that holds the file:
 *
 * <ol>
 *   <li>the file named by the system property {@value #PROPERTY} or, when that is not set, by
 *       the environment variable {@value #ENVIRONMENT} (when one of them is set, no other place
 *       is tried);
 *   <li>the installed layout, relative to the jar that holds this class ({@code
 *       <prefix>/share/java/../../lib/dararuduv.so.1});
 *   <li>the build tree that the jar was built in;
 *   <li>each directory of the system property {@code java.library.path}.
 * </ol>
 *
 * <p>When none holds it, an {@link UnsatisfiedLinkError} lists every place that was tried.
 */
public final class NativeLibrary {
    /** System property naming the library file to load. */
    public static final String PROPERTY = "dararuduv.library";
    /** Environment variable naming the library file to load when the property is not set. */
    public static final String ENVIRONMENT = "DARARUDUV_LIBRARY";
    /** The library's file name. */
    public static final String FILE_NAME = "dararuduv.so.1";

    private static Path loadedFrom;

    private NativeLibrary() {}

    /**
     * Loads the library unless it is loaded already. Any thread.
     *
     * @return the file it was loaded from
     * @throws UnsatisfiedLinkError when the file is found nowhere (the message lists where it was
     *     looked for) or cannot be loaded
     */
    public static synchronized Path load() {
        if (loadedFrom != null) return loadedFrom;
        List<Path> candidates =
                candidates(
                        System.getProperty(PROPERTY),
                        System.getenv(ENVIRONMENT),
                        jarDirectory(),
                        LibraryLayout.INSTALLED_RELATIVE,
                        LibraryLayout.BUILD_TREE,
                        System.getProperty("java.library.path"));
        for (Path candidate : candidates) {
            if (Files.isRegularFile(candidate)) {
                System.load(candidate.toString());
                loadedFrom = candidate;
                return candidate;
            }
        }
        throw new UnsatisfiedLinkError(notFoundMessage(candidates));
    }

    /**
     * The file the library was loaded from, or null before it is loaded. Any thread.
     *
     * @return the absolute path of the loaded library file, or null
     */
    public static synchronized Path location() {
        return loadedFrom;
    }

    /**
     * The places to look at, in order, without duplicates.
     *
     * @param property the value of {@value #PROPERTY}, or null
     * @param environment the value of {@value #ENVIRONMENT}, or null
     * @param jarDirectory the directory of the jar (or class tree) holding this class, or null
     * @param installedRelative the library's path relative to the jar's directory, or null
     * @param buildTree the library's path in the build tree, or null
     * @param libraryPath the value of {@code java.library.path}, or null
     * @return absolute, normalised paths
     */
    static List<Path> candidates(
            String property,
            String environment,
            Path jarDirectory,
            String installedRelative,
            String buildTree,
            String libraryPath) {
        Set<Path> places = new LinkedHashSet<>();
        String named = isSet(property) ? property : isSet(environment) ? environment : null;
        if (named != null) {
            addPath(places, null, named);
            return new ArrayList<>(places);
        }
        if (jarDirectory != null && isSet(installedRelative)) {
            addPath(places, jarDirectory, installedRelative);
        }
        if (isSet(buildTree)) addPath(places, null, buildTree);
        if (libraryPath != null) {
            for (String directory : libraryPath.split(File.pathSeparator)) {
                if (isSet(directory)) addPath(places, null, directory + File.separator + FILE_NAME);
            }
        }
        return new ArrayList<>(places);
    }

    /**
     * The message of the error thrown when the library is found nowhere.
     *
     * @param candidates the places that were tried
     * @return the message, naming every place
     */
    static String notFoundMessage(List<Path> candidates) {
        StringBuilder message = new StringBuilder("cannot find the native library " + FILE_NAME);
        if (candidates.isEmpty()) {
            message.append(": there is no place to look for it");
        } else {
            message.append("; looked for it at:");
            for (Path candidate : candidates) message.append("\n  ").append(candidate);
        }
        message.append("\nSet the system property ")
                .append(PROPERTY)
                .append(" or the environment variable ")
                .append(ENVIRONMENT)
                .append(" to the library's file.");
        return message.toString();
    }

    private static boolean isSet(String value) {
        return value != null && !value.isEmpty();
    }

    private static void addPath(Set<Path> places, Path base, String path) {
        try {
            Path resolved = base == null ? Paths.get(path) : base.resolve(path);
            places.add(resolved.toAbsolutePath().normalize());
        } catch (InvalidPathException ignored) {
            // Not a path of this file system: nothing to look at.
        }
    }

    /** The directory of the jar holding this class, or the root of its class tree; or null. */
    private static Path jarDirectory() {
        try {
            CodeSource source = NativeLibrary.class.getProtectionDomain().getCodeSource();
            if (source == null || source.getLocation() == null) return null;
            Path location = Paths.get(source.getLocation().toURI());
            return Files.isDirectory(location) ? location : location.getParent();
        } catch (URISyntaxException
                | IllegalArgumentException
                | FileSystemNotFoundException
                | SecurityException e) {
            return null;
        }
    }
}
