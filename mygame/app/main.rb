def tick args
  args.outputs.labels << { x: 640, y: 360, text: "Hello from Halvane! Tick #{Kernel.tick_count}",
                           alignment_enum: 1, vertical_alignment_enum: 1 }
end
