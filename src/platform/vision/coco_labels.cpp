/*
 * Looks up a detection id in a fixed table of names.
 */
#include "platform/vision/coco_labels.h"

#include <array>

namespace vision {

// A name's place in the table is its id less one, so inserting or removing one shifts every id
// after it. The array size is fixed at 90: a shorter list would still compile and leave null
// pointers at the end, from which no std::string can be made.
std::string cocoLabel(int id) {
    // Ids 12, 26, 29, 30, 45, 66, 68, 69, 71 and 83 are defined but carry no trained class.
    static const std::array<const char*, 90> names = {
        "person", "bicycle", "car", "motorcycle", "airplane", "bus", "train", "truck", "boat", "traffic light",
        "fire hydrant", "street sign", "stop sign", "parking meter", "bench", "bird", "cat", "dog", "horse",
        "sheep", "cow", "elephant", "bear", "zebra", "giraffe", "hat", "backpack", "umbrella", "shoe",
        "eye glasses", "handbag", "tie", "suitcase", "frisbee", "skis", "snowboard", "sports ball", "kite",
        "baseball bat", "baseball glove", "skateboard", "surfboard", "tennis racket", "bottle", "plate",
        "wine glass", "cup", "fork", "knife", "spoon", "bowl", "banana", "apple", "sandwich", "orange",
        "broccoli", "carrot", "hot dog", "pizza", "donut", "cake", "chair", "couch", "potted plant", "bed",
        "mirror", "dining table", "window", "desk", "toilet", "door", "tv", "laptop", "mouse", "remote",
        "keyboard", "cell phone", "microwave", "oven", "toaster", "sink", "refrigerator", "blender", "book",
        "clock", "vase", "scissors", "teddy bear", "hair drier", "toothbrush"};
    if (id < 1 || id > static_cast<int>(names.size())) return {};
    // Id 3 reads index 2, car; id 90 reads index 89, toothbrush.
    return names[static_cast<size_t>(id - 1)];
}

}  // namespace vision
