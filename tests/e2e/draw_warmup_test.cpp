// The warm-up draw on the virtual display's OpenGL renderer: it must reach
// the driver (one batched draw) and leave every pixel of the screen as it
// was, one to one and on a window scaled up, where the image under the spot
// it draws on shows a distinct colour in every pixel.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "render/draw_warmup.h"
#include "render/scene_batch.h"
#include "tests/render/executor_fixture.h"

namespace executor_test {
namespace {

class DrawWarmupTest : public ExecutorTest {
 protected:
  const char *video_driver() const override { return nullptr; }  // the display's own
  const char *render_driver() const override { return "opengl"; }
};

TEST_F(DrawWarmupTest, DrawsOnceAndLeavesEveryPixelAsItWas) {
  // 16 x 16 texels of distinct colours, half of them see-through.
  std::vector<uint32_t> texels(16 * 16);
  for (uint32_t y = 0; y < 16; y++)
    for (uint32_t x = 0; x < 16; x++) texels[y * 16 + x] = (x * 16u) << 24 | (y * 16u) << 16 | 0x4000u | (x % 2 ? 0xFFu : 0x80u);
  dir.write("coords.tga", tga(16, 16, texels));

  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    make(scale);
    ASSERT_NE(rc->batch, nullptr) << "an accelerated renderer batches";
    SceneBuilder scene;
    scene.grid(0, H, -1).passes(1).pass(30, 60, 90, 255, nullptr, W, H);
    Sprite corner;  // the top-left corner, where the warm-up draws
    corner.path = "coords.tga", corner.x = 0, corner.y = H - 16, corner.w = 16, corner.h = 16;
    Sprite stretched;
    stretched.path = "coords.tga", stretched.x = 20, stretched.y = 20, stretched.w = 90, stretched.h = 60;
    scene.sprite(corner).sprite(stretched).end_pass();
    run(scene);

    int w = 0, h = 0;
    SDL_GetRendererOutputSize(rc->renderer, &w, &h);
    SDL_RenderSetLogicalSize(rc->renderer, 0, 0);
    const std::vector<uint32_t> before = read_target(nullptr, w, h);
    SDL_RenderSetLogicalSize(rc->renderer, rc->logical_width, rc->logical_height);
    ASSERT_NE(before[0], before[2]) << "the corner should show distinct texels";
    ASSERT_NE(before[0], before[2 * (size_t)w]);

    const uint64_t calls = scene_batch_calls(rc->batch);
    draw_warmup(rc);
    EXPECT_EQ(scene_batch_calls(rc->batch), calls + 1);

    SDL_RenderSetLogicalSize(rc->renderer, 0, 0);
    const std::vector<uint32_t> after = read_target(nullptr, w, h);
    size_t first = 0;
    const size_t differing = differing_pixels(after, before, &first);
    EXPECT_EQ(differing, 0u) << "first at (" << first % w << ", " << first / w << "): " << unpack(before[first])
                             << " became " << unpack(after[first]);
    render_context_delete(rc);
    rc = nullptr;
  }
}

}  // namespace
}  // namespace executor_test
