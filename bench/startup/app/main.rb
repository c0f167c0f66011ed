# Start-up benchmark game: asks to quit at its first tick, so that a run
# measures start-up to the first tick and an orderly quit
# (bench/love_compare.sh times it against LÖVE's love-startup, which draws
# nothing either).
def tick(args)
  $tarvik.request_quit
end
