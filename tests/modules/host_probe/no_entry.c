/* A module with version bytes but no entry: the host must refuse to run it. */
__attribute__((visibility("default"))) const unsigned char _KvAppVersionMajor = 4;
__attribute__((visibility("default"))) const unsigned char _KvAppVersionMinor = 37;
