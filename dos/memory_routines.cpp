// memset, memcpy and memmove, which the compiler may call for plain copies and fills even when freestanding.
//
// Each is one string instruction; in a .COM, DS and ES both hold our segment.
#include <stddef.h>

extern "C" {

void* memset(void* destination, int value, size_t count) {
    void* to = destination;
    asm volatile("rep stosb" : "+D"(to), "+c"(count) : "a"(value) : "memory");
    return destination;
}

void* memcpy(void* destination, const void* source, size_t count) {
    void* to = destination;
    asm volatile("rep movsb" : "+D"(to), "+S"(source), "+c"(count) : : "memory");
    return destination;
}

// Copies backwards when the destination overlaps the source from above.
void* memmove(void* destination, const void* source, size_t count) {
    if (destination <= source || count == 0) {
        return memcpy(destination, source, count);
    }
    void* to = static_cast<char*>(destination) + count - 1;
    const void* from = static_cast<const char*>(source) + count - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
    return destination;
}

}  // extern "C"
