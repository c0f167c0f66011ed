# Draws a fixed scene: a blue background keyed out of the screenshot, a red
# solid, a render target shown as a sprite, a pixel array and a label; takes
# a keyed screenshot of the whole screen and a plain one of the pixel array at
# tick 70 (after the start-up splash) and quits a few ticks later.
def tick args
  args.outputs.background_color = [0, 0, 255]
  args.outputs.solids << { x: 100, y: 100, w: 200, h: 100, r: 255, g: 0, b: 0 }

  target = args.outputs[:green_box]
  target.w = 50
  target.h = 50
  target.background_color = [0, 255, 0, 255]
  target.solids << { x: 0, y: 0, w: 10, h: 10, r: 255, g: 255, b: 0 }
  args.outputs.sprites << { x: 400, y: 100, w: 100, h: 100, path: :green_box }

  checker = args.pixel_array(:checker)
  checker.width = 2
  checker.height = 2
  checker.pixels = [0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF]
  args.outputs.sprites << { x: 600, y: 100, w: 100, h: 100, path: :checker }

  args.outputs.labels << { x: 640, y: 600, text: "Halvane", size_enum: 10, alignment_enum: 1,
                           r: 255, g: 255, b: 255 }

  if args.state.tick_count == 70
    args.outputs.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "shots/scene.png", r: 0, g: 0, b: 255, a: 0 }
    # No key colour: the checker's black stays opaque.
    args.outputs.screenshots << { x: 600, y: 100, w: 100, h: 100, path: "shots/checker.png" }
  end
  $tarvik.request_quit if args.state.tick_count == 80
end
