# Every tick does what reaches other threads: sets the log's format switches
# and the background sleep (read by the log writer and the render loop),
# sets the window title, reads the clipboard and measures text (served on
# the main thread), writes a file and logs. Then a line with every format
# switch off, and quits.
def tick args
  n = args.state.tick_count
  misc = $tarvik.ffi_misc
  if n < 150
    misc.cvar_set("log.timing", (n % 2 == 0).to_s)
    misc.cvar_set("log.level_char", (n % 3 == 0).to_s)
    misc.cvar_set("log.subsystem", (n % 5 != 0).to_s)
    misc.cvar_set("log.stdout_color", "false")
    misc.cvar_set("renderer.background_sleep", (n % 4).to_s)
    $tarvik.set_window_title("busy #{n}")
    misc.getclipboard
    w, h = $tarvik.calcstringbox("measured #{n}", 2)
    $tarvik.write_file("busy.txt", "tick #{n} #{w > 0 && h > 0}")
    $tarvik.log_info("busy tick #{n}")
    args.outputs.labels << { x: 10, y: 700, text: "tick #{n}" }
  elsif n == 150
    misc.cvar_set("log.timing", "false")
    misc.cvar_set("log.level_char", "false")
    misc.cvar_set("log.subsystem", "false")
    $tarvik.log_info("bare line at #{n}")
  elsif n == 151
    $tarvik.request_quit
  end
end
