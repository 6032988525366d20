# Everything comes from Debian's packages; see scripts/install-deps.sh.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets OpenGL OpenGLWidgets Multimedia Network Svg Test)
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
  libavformat libavcodec libavfilter libavutil libswscale libswresample)
find_package(OpenSSL REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)

# Debian's split OpenCV packages ship no CMake config: find the two modules by hand.
find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(OPENCV_CORE_LIB opencv_core REQUIRED)
find_library(OPENCV_IMGPROC_LIB opencv_imgproc REQUIRED)
add_library(holvik_opencv INTERFACE)
target_include_directories(holvik_opencv SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})
target_link_libraries(holvik_opencv INTERFACE ${OPENCV_IMGPROC_LIB} ${OPENCV_CORE_LIB})
add_library(Holvik::OpenCV ALIAS holvik_opencv)

find_path(GSL_INCLUDE_DIR gsl/pointers REQUIRED)
add_library(holvik_gsl INTERFACE)
target_include_directories(holvik_gsl SYSTEM INTERFACE ${GSL_INCLUDE_DIR})
add_library(Holvik::GSL ALIAS holvik_gsl)
