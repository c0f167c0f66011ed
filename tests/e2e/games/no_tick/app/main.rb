# The game's method is misspelt: the engine has no tick to call.
def tik args
  args.outputs.labels << { x: 100, y: 100, text: "never drawn" }
end
