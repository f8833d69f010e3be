// Native method of org.dararuduv.TimeStamp.

#include "org_dararuduv_TimeStamp.h"
#include "travik/foundation/TimeStamp.h"

extern "C" {

// Never throws: the clock is read with the C library.
JNIEXPORT jlong JNICALL Java_org_dararuduv_TimeStamp_getTimestamp(JNIEnv*, jclass) {
    return static_cast<jlong>(travik::TimeStamp::now());
}

}  // extern "C"
