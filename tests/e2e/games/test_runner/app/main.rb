# The game under test: its tests call this.
def score_for(hits)
  hits * 10
end

def tick args
  args.state.score ||= 0
end
