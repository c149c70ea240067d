# Included after project() in the Windows cross-build (the platform files have set their
# defaults by then): libraries are found as static archives, never as DLL import libraries.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
