// The table handed to extensions and the engine's hvx_ functions in it.
#include "services/extension_api.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
struct Upload {
  int width, height;
};
std::vector<Upload> uploads;
void record_upload(const char *, int width, int height, const uint32_t *) { uploads.push_back({width, height}); }
}  // namespace

TEST(ExtensionApi, LookupFindsExactlyTheTablesFunctions) {
  ExtensionApi *api = extension_api_fill();
  EXPECT_EQ((void *)api->hvx_log_write, hvx_lookup_api_function("hvx_log_write"));
  EXPECT_EQ((void *)api->mrb_get_args, hvx_lookup_api_function("mrb_get_args"));
  EXPECT_EQ((void *)api->hvx_free_image, hvx_lookup_api_function("hvx_free_image"));
  EXPECT_EQ(nullptr, hvx_lookup_api_function("mrb_funcall"));
  EXPECT_EQ(nullptr, hvx_lookup_api_function("hvx_log_writ"));
  EXPECT_EQ(nullptr, hvx_lookup_api_function(nullptr));
  // Every one of the 25 entries is filled.
  void **entries = (void **)api;
  for (size_t i = 0; i < sizeof(ExtensionApi) / sizeof(void *); i++) EXPECT_NE(nullptr, entries[i]) << i;
  EXPECT_EQ(25u, sizeof(ExtensionApi) / sizeof(void *));
}

TEST(ExtensionApi, PixelArrayUploadTakesSidesUpTo16384) {
  extension_api_set_render(record_upload, nullptr, nullptr);
  uint32_t pixel = 0;
  uploads.clear();
  hvx_upload_pixel_array("p", 1, 1, &pixel);
  hvx_upload_pixel_array("p", 0, 0, nullptr);
  hvx_upload_pixel_array("p", -1, 1, &pixel);
  hvx_upload_pixel_array("p", 16385, 1, &pixel);
  hvx_upload_pixel_array("p", 2, 2, nullptr);
  hvx_upload_pixel_array(nullptr, 1, 1, &pixel);
  ASSERT_EQ(2u, uploads.size());
  EXPECT_EQ(1, uploads[0].width);
  EXPECT_EQ(0, uploads[1].width);
  // Without a renderer the image functions give nothing and take nothing.
  int w = 7, h = 7;
  EXPECT_EQ(nullptr, hvx_load_image("x.png", &w, &h));
  EXPECT_EQ(0, w);
  EXPECT_EQ(nullptr, hvx_load_image(nullptr, nullptr, nullptr));
  hvx_free_image(nullptr);
  extension_api_set_render(nullptr, nullptr, nullptr);
}

TEST(ExtensionApi, FreeForeignObjectFreesOwnedData) {
  ForeignObject *owned = (ForeignObject *)malloc(sizeof(ForeignObject));
  owned->kind = 1;
  owned->data = malloc(16);
  owned->owns_data = 1;
  hvx_free_foreign_object(nullptr, owned);  // ASan reports a leak if data is kept
  static char borrowed_data[4];
  ForeignObject *borrowed = (ForeignObject *)malloc(sizeof(ForeignObject));
  borrowed->kind = 1;
  borrowed->data = borrowed_data;
  borrowed->owns_data = 0;
  hvx_free_foreign_object(nullptr, borrowed);  // ASan reports a bad free if data is freed
  hvx_free_foreign_object(nullptr, nullptr);
}
