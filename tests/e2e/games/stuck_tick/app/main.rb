# At tick 30 the tick never returns. The log is written after each step, so
# the game says it is stuck in a file of its own instead.
def tick args
  return unless args.state.tick_count == 30

  $tarvik.write_file("stuck.txt", "stuck\n")
  loop {}
end
