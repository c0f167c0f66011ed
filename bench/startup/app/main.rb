# Start-up benchmark game: asks to quit at its first tick, so that a run
# measures start-up to the first tick and an orderly quit
# (bench/love_compare.sh times it against LÖVE's love-startup).
def tick(args)
  args.outputs.labels << { x: 640, y: 360, text: "started", alignment_enum: 1 }
  $tarvik.request_quit
end
