# Draws "game ticking" every tick; its step raises at tick 10. The
# end-to-end case then saves this file with a syntax error, and at last
# saves it whole again: the game goes on and ends itself at tick 40.
require "app/step.rb"

def tick args
  args.outputs.labels << { x: 640, y: 360, text: "game ticking", alignment_enum: 1 }
  step args
end
