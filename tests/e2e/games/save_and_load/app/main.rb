# Run once with no save: builds a state, saves it at tick 30 and quits.
# Run again: loads the save on its first tick, reports what came back, and
# quits on the tick after.
def tick args
  if args.state.tick_count == 0
    if $tarvik.read_file("game_state.txt")
      $loaded = $tarvik.load_state
      report(args)
    else
      build(args)
    end
  end
  if !$loaded && args.state.tick_count == 30
    args.state.saved_at = args.state.tick_count
    $tarvik.save_state
    $tarvik.log_info("save done")
    $tarvik.request_quit
  end
  if $loaded && args.state.tick_count == 31
    $tarvik.log_info("ticked on from tick #{args.state.tick_count}")
    $tarvik.request_quit
  end
end

def build(args)
  args.state.player.x ||= 10
  args.state.player.name = "Zoë \"the\" brave"
  args.state.scores = [1, 2.5, -3]
  args.state.best = args.state.scores
  args.state.far = 1.0 / 0
  args.state.enemies = [args.state.new_entity(:enemy, hp: 3), args.state.new_entity(:enemy, hp: 4)]
  args.state.box = args.state.new_entity_strict(:box, w: 7)
  args.state.flags = { open: true, locked: false, tag: :"a b" }
end

def report(args)
  s = args.state
  $tarvik.log_info("loaded player #{s.player.x} #{s.player.name.inspect}")
  $tarvik.log_info("loaded scores #{s.scores.inspect} shared #{s.scores.equal?(s.best)}")
  $tarvik.log_info("loaded far #{s.far.inspect} enemies #{s.enemies.map { |e| [e.entity_type, e.hp] }.inspect}")
  $tarvik.log_info("loaded box strict #{s.box.is_a?(TARVIK::StrictEntity)} w #{s.box.w} flags #{s.flags.inspect}")
  $tarvik.log_info("loaded at tick #{Kernel.tick_count}, saved at #{s.saved_at}")
  ids = [s, s.player, *s.enemies, s.box].map { |e| e.entity_id }
  $tarvik.log_info("new entity id is past the loaded ones: #{s.new_entity(:fresh).entity_id > ids.max}")
end
