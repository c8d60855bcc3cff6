// The compiler marks every object that uses floating point with a
// reference to _fltused, which the platform's runtime defines.
extern "C" int _fltused = 0x9875;
