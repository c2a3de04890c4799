// The size that one picture is stretched to, from the box the batch was given and the
// picture's own size as it is shown (its orientation applied).
//
// The window stretches every picture to exactly the box. On request a picture keeps its
// proportions (the largest size of its own proportions within the box), or is never made
// larger than it is (see TargetPolicy). A side that the box does not fix is rounded half to
// even, as the canvas width is, and is at least 1. Pure functions; any thread.
#pragma once

namespace picresize::imaging {

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

struct TargetPolicy {
  // The largest size with the picture's own proportions that fits within the box.
  bool keepAspect = false;
  // No side grows: with keepAspect, a picture within the box keeps its size; without, each
  // side is the smaller of the picture's and the box's (ImageMagick's "WxH!>").
  bool shrinkOnly = false;

  // The box itself, whatever the picture: the window's rule.
  bool Exact() const { return !keepAspect && !shrinkOnly; }
};

// The target for a picture shown as source.width × source.height in `box`. With an exact
// policy, or a source that has no size, the box.
PixelSize FitTarget(PixelSize box, PixelSize source, TargetPolicy policy);

// Whether a picture of `size` can be what FitTarget gives for some picture in `box`: the box
// itself when exact; otherwise any size within the box, since which one depends on the
// picture's own size, not known without reading it.
bool CouldBeTarget(PixelSize size, PixelSize box, TargetPolicy policy);

}  // namespace picresize::imaging
