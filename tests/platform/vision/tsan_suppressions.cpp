// ThreadSanitizer cannot see how OpenCV's (uninstrumented) worker pool hands work to its threads
// and back, nor GDAL's lock order inside picture decoding, and reports both as races and lock
// inversions. Reports whose stacks pass through those libraries are left out; our own locking
// around the network is still checked where no OpenCV frame is involved.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libopencv_core.so\n"
           "race:libopencv_dnn.so\n"
           "race:libopencv_imgproc.so\n"
           "race:libopencv_objdetect.so\n"
           "race:libopencv_tracking.so\n"
           "race:libopencv_video.so\n"
           "deadlock:libgdal.so\n";
}
