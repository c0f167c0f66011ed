# Announces an unknown joystick as the host does for one SDL cannot map, so
# the mapping screen takes over; once its fade-in is over the screen is
# photographed (the game's own tick no longer runs, so the screenshot is
# asked for beside the screen's frame) and the program quits.
class TARVIK::Controller::Config
  alias_method :frame_without_screenshot, :tick

  def tick(args)
    shown = frame_without_screenshot(args)
    if shown && $announced_at
      ticks = Kernel.global_tick_count - $announced_at
      if ticks == 150
        args.outputs.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "shots/mapping.png", r: 0, g: 0, b: 0, a: 0 }
      end
      $tarvik.request_quit if ticks == 160
    end
    shown
  end
end

def tick args
  return unless args.state.tick_count == 5

  $tarvik.rawjoystick_connected(99, "Virtual pad, unknown", "03000000aaaa0000bbbb000000000000")
  $announced_at = Kernel.global_tick_count
end
