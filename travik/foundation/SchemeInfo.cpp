/*
 * Turns a KeyType into a string literal, which callers must not free.
 */
#include "travik/foundation/SchemeInfo.h"

namespace travik {

const char* keyTypeName(KeyType type) {
    switch (type) {
        case KeyType::Bool: return "bool";
        case KeyType::Int: return "int";
        case KeyType::Float: return "float";
        case KeyType::Double: return "double";
        case KeyType::Text: return "text";
        case KeyType::Uri: return "URI";
    }
    // Reached only when type holds no listed enumerator, such as a cast from 6.
    return "?";
}

}  // namespace travik
