package org.dararuduv;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import org.junit.jupiter.api.Test;

class TimeStampTest {
    @Test
    void timeStampsAreMicrosecondsOfTheSystemClockInNanoseconds() {
        for (int i = 0; i < 100; ++i) {
            long before = System.currentTimeMillis();
            long now = TimeStamp.getTimestamp();
            long after = System.currentTimeMillis();
            assertEquals(0, now % 1000, "not a whole microsecond: " + now);
            // Both clocks read the same system time (milliseconds here, truncated).
            assertTrue(now / 1_000_000 >= before && now / 1_000_000 <= after,
                    before + " <= " + now + " ns <= " + after);
        }
    }
}
