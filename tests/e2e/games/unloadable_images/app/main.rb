# Draws, every tick, a sprite whose file is missing, one whose file is no
# image, a good one, a render target, a pixel array and sprites/late.png;
# measures one more image and loads another itself, neither of them drawn.
# sprites/late.png is missing, then written from the good image, then
# damaged and reset. Each step waits for a screenshot taken with the scene
# before it: once the file exists, that scene has been drawn.
def tick args
  t = args.state.tick_count
  state = args.state
  state.late ||= :missing
  args.outputs.sprites << { x: 0, y: 0, w: 256, h: 256, path: "sprites/missing.png" }
  args.outputs.sprites << { x: 300, y: 0, w: 64, h: 64, path: "sprites/broken.png" }
  args.outputs.sprites << { x: 400, y: 0, w: 64, h: 64, path: "sprites/good.png" }
  args.outputs.sprites << { x: 500, y: 0, w: 64, h: 64, path: "sprites/late.png" }

  target = args.outputs[:box]
  target.w = 20
  target.h = 20
  target.solids << { x: 0, y: 0, w: 10, h: 10, r: 255, g: 255, b: 0 }
  args.outputs.sprites << { x: 600, y: 0, w: 20, h: 20, path: :box }
  dots = args.pixel_array(:dots)
  dots.width = 1
  dots.height = 1
  dots.pixels = [0xFF0000FF]
  args.outputs.sprites << { x: 700, y: 0, w: 20, h: 20, path: :dots }

  %w[sprites/missing.png sprites/only_measured.png box dots].each { |path| $tarvik.calcspritebox(path) }
  $tarvik.load_image("sprites/only_loaded.png") if t % 10 == 0

  case state.late
  when :missing
    # The fallback picture, after the start-up splash.
    args.outputs.screenshots << { x: 0, y: 0, w: 256, h: 256, path: "shots/missing.png" } if t == 70
    if $tarvik.file_size("shots/missing.png")
      $tarvik.write_file("sprites/late.png", $tarvik.read_file("sprites/good.png"))
      args.outputs.screenshots << { x: 500, y: 0, w: 64, h: 64, path: "shots/late.png" }
      $tarvik.log_info("late.png written")
      state.late = :written
    end
  when :written
    if $tarvik.file_size("shots/late.png")
      $tarvik.write_file("sprites/late.png", "damaged")
      $tarvik.reset_sprite("sprites/late.png")
      $tarvik.log_info("late.png damaged")
      state.late = :damaged
      state.quit_at = t + 60
    end
  end
  $tarvik.log_info("gave up waiting for the screenshots") if t == 1800
  $tarvik.request_quit if t == state.quit_at || t == 1800
end
